// TUpDown: a spin button with a buddy edit.
#include "up_down.h"

#include "hex_switch_logic.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

TUpDown::TUpDown(QWidget* parent) : QWidget(parent)
{
    BtnUp = new QToolButton(this);
    BtnUp->setArrowType(Qt::UpArrow);
    BtnDown = new QToolButton(this);
    BtnDown->setArrowType(Qt::DownArrow);
    // Auto-repeat keeps stepping while an arrow is held, and NoFocus leaves the keyboard focus in
    // the buddy, so its arrow keys still reach eventFilter after a click.
    for (QToolButton* button : {BtnUp, BtnDown}) {
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
    }
    connect(BtnUp, &QToolButton::clicked, this, [this] { Step(1); });
    connect(BtnDown, &QToolButton::clicked, this, [this] { Step(-1); });
}

void TUpDown::SetAssociate(QLineEdit* edit)
{
    // Removes the old buddy's filter and every connection from it to this widget, so a replaced
    // edit no longer steps or moves the position.
    if (Buddy != nullptr) {
        Buddy->removeEventFilter(this);
        disconnect(Buddy, nullptr, this, nullptr);
    }
    Buddy = edit;
    // Only ever compared in eventFilter, never dereferenced.
    WatchedBuddy = edit;
    if (Buddy == nullptr) {
        return;
    }
    Buddy->installEventFilter(this);
    connect(Buddy, &QLineEdit::textChanged, this, &TUpDown::BuddyTextChanged);
    // setText fires textChanged, and BuddyTextChanged reads back the same in-range value, so the
    // position stays unchanged.
    Buddy->setText(QString::number(CurrentPosition));
}

void TUpDown::SetRange(int minimum, int maximum)
{
    Minimum = minimum;
    // An inverted range collapses to its minimum: SetRange(5, 2) gives 5..5. The position is then
    // clamped, so 20 becomes 15 in the range 0..15.
    Maximum = std::max(minimum, maximum);
    CurrentPosition = std::clamp(CurrentPosition, Minimum, Maximum);
}

void TUpDown::Step(int delta)
{
    // At an end the clamp returns the same value: at 15 with maximum 15, Step(1) gives 15 and
    // returns without rewriting the text.
    const int next = std::clamp(CurrentPosition + delta, Minimum, Maximum);
    if (next == CurrentPosition) {
        return;
    }
    CurrentPosition = next;
    if (Buddy != nullptr) {
        Buddy->setText(QString::number(CurrentPosition));
    }
}

void TUpDown::BuddyTextChanged(const QString& text)
{
    // ParseDecimal takes only a whole signed decimal, so "7" moves to 7, while "", " 7" or "A"
    // leave the position as it was.
    const auto value = velostra::hex_switch::ParseDecimal(text.toStdString());
    if (value && *value >= Minimum && *value <= Maximum) {
        CurrentPosition = *value;
    }
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event)
{
    // Key presses only: the buddy also sends events while it is being destroyed, when it may no
    // longer be a QLineEdit.
    if (event->type() == QEvent::KeyPress && watched == WatchedBuddy) {
        // The KeyPress check above makes this cast valid.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? 1 : -1);
            // Consumes the key, so the edit never handles it itself.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TUpDown::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // An odd height gives the spare pixel to the lower button: height 21 makes the up button 10
    // pixels tall and the down button 11, starting at y 10.
    const int upHeight = height() / 2;
    BtnUp->setGeometry(0, 0, width(), upHeight);
    BtnDown->setGeometry(0, upHeight, width(), height() - upHeight);
}
