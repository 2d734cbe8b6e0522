// The Source window and its text views with line-number margins.
#include "source_window.h"

#include "memory_grid.h"
#include "program_grid.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace velostra {

namespace {
constexpr int TextPixelSize = 12;
constexpr int TabStopColumns = 8;
constexpr int MinimumNumberDigits = 3;
constexpr int DotAreaPx = 17; // left of the numbers: the breakpoint dot
constexpr int DotDiameterPx = 9;
constexpr int NumberPaddingPx = 6; // right of the numbers
const QColor MarginColor{236, 236, 236};
const QColor MarginEdgeColor{200, 200, 200};
const QColor LineNumberColor{128, 128, 128};
const QColor BreakpointDotEdgeColor{128, 0, 0};

QFont SourceFont()
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(TextPixelSize);
    return font;
}
} // namespace

class TSourceMargin : public QWidget {
public:
    explicit TSourceMargin(TSourceView* view) : QWidget(view), View(view) {}

    QSize sizeHint() const override { return QSize(View->MarginWidth(), 0); }

protected:
    void paintEvent(QPaintEvent* event) override { View->PaintMargin(event->rect()); }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) {
            View->MarginPressed(event->position().toPoint().y());
        }
    }

private:
    TSourceView* View;
};

TSourceView::TSourceView(const QString& text, QWidget* parent) : QPlainTextEdit(parent)
{
    setFont(SourceFont());
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setTabStopDistance(fontMetrics().horizontalAdvance(QLatin1Char(' ')) * TabStopColumns);
    setPlainText(text);
    MarginArea = new TSourceMargin(this);
    MarginArea->setFont(font());
    MarginArea->setCursor(Qt::PointingHandCursor);
    setViewportMargins(MarginWidth(), 0, 0, 0);
    connect(this, &QPlainTextEdit::updateRequest, MarginArea, [this](const QRect& rect, int dy) {
        if (dy != 0) {
            MarginArea->scroll(0, dy);
        } else {
            MarginArea->update(0, rect.y(), MarginArea->width(), rect.height());
        }
    });
}

int TSourceView::LineCount() const { return document()->blockCount(); }

int TSourceView::MarginWidth() const
{
    int digits = 1;
    for (int n = std::max(1, LineCount()); n >= 10; n /= 10) {
        ++digits;
    }
    digits = std::max(digits, MinimumNumberDigits);
    return DotAreaPx + fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('9'))) +
           NumberPaddingPx;
}

int TSourceView::LineAtY(int y) const
{
    QTextBlock block = firstVisibleBlock();
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    while (block.isValid() && top <= y) {
        const qreal bottom = top + blockBoundingRect(block).height();
        if (block.isVisible() && y < bottom) {
            return block.blockNumber() + 1;
        }
        block = block.next();
        top = bottom;
    }
    return 0;
}

QRect TSourceView::LineRect(int line) const
{
    const QTextBlock block = document()->findBlockByNumber(line - 1);
    if (line < 1 || !block.isValid()) {
        return QRect();
    }
    return blockBoundingGeometry(block).translated(contentOffset()).toAlignedRect();
}

int TSourceView::CursorLine() const { return textCursor().blockNumber() + 1; }

void TSourceView::SetMarks(int currentLine, int breakpointLine)
{
    CurrentLine = currentLine;
    BreakpointLine = breakpointLine;
    QList<QTextEdit::ExtraSelection> selections;
    const auto mark = [this, &selections](int line, bool isCurrent, bool isBreakpoint) {
        QTextEdit::ExtraSelection selection;
        selection.format.setBackground(*ProgramRowBackground(isCurrent, isBreakpoint));
        selection.format.setProperty(QTextFormat::FullWidthSelection, true);
        selection.cursor = QTextCursor(document()->findBlockByNumber(line - 1));
        selections.append(selection);
    };
    if (BreakpointLine > 0 && BreakpointLine != CurrentLine) {
        mark(BreakpointLine, false, true);
    }
    if (CurrentLine > 0) {
        mark(CurrentLine, true, CurrentLine == BreakpointLine);
    }
    setExtraSelections(selections);
    MarginArea->update();
}

void TSourceView::ScrollToLine(int line)
{
    if (line < 1 || line > LineCount()) {
        return;
    }
    // Before the view is shown its height is not final: scroll when it is.
    PendingScrollLine = isVisible() ? 0 : line;
    if (PendingScrollLine != 0) {
        return;
    }
    // Without wrapping every line is one block of one height, and the scroll bar counts lines.
    const int lineHeight = std::max(1, fontMetrics().lineSpacing());
    const int visibleLines = std::max(1, viewport()->height() / lineHeight);
    const int first = firstVisibleBlock().blockNumber();
    if (line - 1 >= first && line - 1 < first + visibleLines) {
        return;
    }
    verticalScrollBar()->setValue(line - 1 - visibleLines / 2);
}

void TSourceView::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect contents = contentsRect();
    MarginArea->setGeometry(contents.left(), contents.top(), MarginWidth(), contents.height());
}

void TSourceView::showEvent(QShowEvent* event)
{
    QPlainTextEdit::showEvent(event);
    // After the layout requests already posted, when the height is final.
    QTimer::singleShot(0, this, [this] {
        if (PendingScrollLine != 0 && isVisible()) {
            ScrollToLine(PendingScrollLine);
        }
    });
}

void TSourceView::contextMenuEvent(QContextMenuEvent* event)
{
    // A right click puts the text cursor on the clicked line (unless it falls in the selection),
    // so "Run to Cursor" runs to the line under the mouse.
    if (event->reason() == QContextMenuEvent::Mouse) {
        const QTextCursor clicked = cursorForPosition(event->pos());
        const QTextCursor current = textCursor();
        const bool inSelection = current.hasSelection() &&
                                 clicked.position() >= current.selectionStart() &&
                                 clicked.position() <= current.selectionEnd();
        if (!inSelection) {
            setTextCursor(clicked);
        }
    }
    QMenu* menu = createStandardContextMenu(event->pos());
    if (RunToCursorAction != nullptr) {
        menu->addSeparator();
        menu->addAction(RunToCursorAction);
    }
    menu->exec(event->globalPos());
    delete menu;
}

void TSourceView::PaintMargin(const QRect& dirty)
{
    QPainter painter(MarginArea);
    painter.fillRect(dirty, MarginColor);
    const int width = MarginArea->width();
    QTextBlock block = firstVisibleBlock();
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    while (block.isValid() && top <= dirty.bottom()) {
        const qreal height = blockBoundingRect(block).height();
        if (block.isVisible() && top + height >= dirty.top()) {
            // One line high even for the last block, which carries the document's margin.
            const int line = block.blockNumber() + 1;
            const QRect row(0, qRound(top), width, fontMetrics().lineSpacing());
            const bool isCurrent = line == CurrentLine;
            const bool isBreakpoint = line == BreakpointLine;
            if (isCurrent) {
                painter.fillRect(row, *ProgramRowBackground(true, isBreakpoint));
            }
            if (isBreakpoint) {
                painter.setRenderHint(QPainter::Antialiasing, true);
                painter.setPen(BreakpointDotEdgeColor);
                painter.setBrush(BreakpointRowColor);
                painter.drawEllipse(QRectF((DotAreaPx - DotDiameterPx) / 2.0,
                                           row.center().y() + 1 - DotDiameterPx / 2.0,
                                           DotDiameterPx, DotDiameterPx));
                painter.setRenderHint(QPainter::Antialiasing, false);
            }
            painter.setPen(isCurrent ? QColor(Qt::black) : LineNumberColor);
            painter.drawText(row.adjusted(DotAreaPx, 0, -NumberPaddingPx, 0),
                             Qt::AlignRight | Qt::AlignVCenter, QString::number(line));
        }
        block = block.next();
        top += height;
    }
    painter.setPen(MarginEdgeColor);
    painter.drawLine(width - 1, dirty.top(), width - 1, dirty.bottom());
}

void TSourceView::MarginPressed(int y)
{
    const int line = LineAtY(y);
    if (line > 0 && OnMarginClicked) {
        OnMarginClicked(line);
    }
}

} // namespace velostra

namespace {
constexpr int DefaultWidthPx = 600;
constexpr int DefaultHeightPx = 460;
constexpr int FontPixelSize = 11;
const QString TitlePrefix = QStringLiteral("Source");
// The memory windows' frame, but resizable.
constexpr Qt::WindowFlags SourceWindowFlags =
    velostra::MemoryWindowFlags & ~Qt::WindowFlags(Qt::MSWindowsFixedSizeDialogHint);
} // namespace

TfrmSource::TfrmSource(QWidget* parent) : QWidget(parent, SourceWindowFlags)
{
    setObjectName(QStringLiteral("frmSource"));
    QFont windowFont = font();
    windowFont.setPixelSize(FontPixelSize);
    setFont(windowFont);
    setWindowTitle(TitlePrefix);
    resize(DefaultWidthPx, DefaultHeightPx);

    tabSources = new QTabWidget(this);
    tabSources->setDocumentMode(true);
    tabSources->setUsesScrollButtons(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabSources);

    actRunToCursor = new QAction(QStringLiteral("Run to Cursor"), this);
    actRunToCursor->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F10));
    actRunToCursor->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(actRunToCursor);
    connect(actRunToCursor, &QAction::triggered, this, [this] { RunToCursor(); });
}

void TfrmSource::Clear()
{
    while (tabSources->count() > 0) {
        QWidget* page = tabSources->widget(0);
        tabSources->removeTab(0);
        delete page;
    }
    CurrentLineFile = -1;
    CurrentLineNumber = 0;
    BreakpointFile = -1;
    BreakpointLineNumber = 0;
    setWindowTitle(TitlePrefix);
}

void TfrmSource::SetSources(const std::vector<QString>& fileNames,
                            const std::vector<std::optional<QString>>& texts)
{
    Clear();
    for (std::size_t file = 0; file < fileNames.size(); ++file) {
        const QString& name = fileNames[file];
        QWidget* page = nullptr;
        if (file < texts.size() && texts[file].has_value()) {
            auto* view = new velostra::TSourceView(*texts[file], tabSources);
            const int fileIndex = static_cast<int>(file);
            view->OnMarginClicked = [this, fileIndex](int line) {
                if (OnMarginClicked) {
                    OnMarginClicked(fileIndex, line);
                }
            };
            view->RunToCursorAction = actRunToCursor;
            page = view;
        } else {
            auto* note = new QLabel(QStringLiteral("Could not read %1").arg(name), tabSources);
            note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            note->setContentsMargins(8, 8, 8, 8);
            note->setTextInteractionFlags(Qt::TextSelectableByMouse);
            page = note;
        }
        const int tab = tabSources->addTab(page, QFileInfo(name).fileName());
        tabSources->setTabToolTip(tab, name);
    }
    if (!fileNames.empty()) {
        setWindowTitle(TitlePrefix + QStringLiteral(" - ") + QFileInfo(fileNames[0]).fileName());
    }
}

int TfrmSource::FileCount() const { return tabSources->count(); }

int TfrmSource::CurrentFile() const { return tabSources->currentIndex(); }

velostra::TSourceView* TfrmSource::SourceView(int file) const
{
    if (file < 0 || file >= tabSources->count()) {
        return nullptr;
    }
    return dynamic_cast<velostra::TSourceView*>(tabSources->widget(file));
}

void TfrmSource::UpdateMarks(int file)
{
    if (velostra::TSourceView* view = SourceView(file)) {
        view->SetMarks(file == CurrentLineFile ? CurrentLineNumber : 0,
                       file == BreakpointFile ? BreakpointLineNumber : 0);
    }
}

void TfrmSource::ShowCurrentLine(int file, int line)
{
    if (file < 0 || file >= FileCount()) {
        file = -1;
    }
    const velostra::TSourceView* view = SourceView(file);
    if (view == nullptr || line < 1 || line > view->LineCount()) {
        line = 0;
    }
    if (file == CurrentLineFile && line == CurrentLineNumber) {
        return;
    }
    const int previousFile = CurrentLineFile;
    CurrentLineFile = file;
    CurrentLineNumber = line;
    if (previousFile != file) {
        UpdateMarks(previousFile);
    }
    UpdateMarks(file);
    if (file >= 0) {
        if (tabSources->currentIndex() != file) {
            tabSources->setCurrentIndex(file);
        }
        if (velostra::TSourceView* shown = SourceView(file)) {
            shown->ScrollToLine(line);
        }
    }
}

void TfrmSource::ShowBreakpointLine(int file, int line)
{
    const velostra::TSourceView* view = SourceView(file);
    if (view == nullptr || line < 1 || line > view->LineCount()) {
        file = -1;
        line = 0;
    }
    if (file == BreakpointFile && line == BreakpointLineNumber) {
        return;
    }
    const int previousFile = BreakpointFile;
    BreakpointFile = file;
    BreakpointLineNumber = line;
    if (previousFile != file) {
        UpdateMarks(previousFile);
    }
    UpdateMarks(file);
}

void TfrmSource::RunToCursor()
{
    const int file = CurrentFile();
    const velostra::TSourceView* view = SourceView(file);
    if (view != nullptr && OnRunToLine) {
        OnRunToLine(file, view->CursorLine());
    }
}
