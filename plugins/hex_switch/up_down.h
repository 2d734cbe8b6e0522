// TUpDown: a spin button of two arrow buttons, one above the other, that steps an integer
// position within a range and shows it in an associated line edit (its buddy) as decimal text.
#pragma once

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QToolButton;

class TUpDown : public QWidget {
public:
    explicit TUpDown(QWidget* parent);

    // The buddy edit: gets the position as decimal text now and after every step, and its up and
    // down arrow keys step too. Whenever its text becomes a decimal number within the range the
    // position follows it, so the position and the shown text stay in step; any other text
    // leaves the position as it was.
    void SetAssociate(QLineEdit* edit);
    void SetRange(int minimum, int maximum);
    int Position() const { return CurrentPosition; }

    // What a click on an arrow does: moves the position by delta within the range (no wrap) and,
    // when it moved, writes it into the buddy.
    void Step(int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuddyTextChanged(const QString& text);

    QToolButton* BtnUp = nullptr;
    QToolButton* BtnDown = nullptr;
    QPointer<QLineEdit> Buddy;
    const QObject* WatchedBuddy = nullptr; // the buddy as the event filter sees it
    int Minimum = 0;
    int Maximum = 100;
    int CurrentPosition = 0;
};
