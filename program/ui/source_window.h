// The Source window: the program's source files in tabs, read-only with line numbers, the
// current line and the breakpoint line drawn in the listing's colours. Clicks on the line-number
// margin and "Run to Cursor" are handed to the owner, which knows the addresses.
#pragma once

#include <QPlainTextEdit>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAction;
class QTabWidget;

namespace velostra {

// One source file: its text, and a margin with line numbers, a dot on the breakpoint line and
// the current line's colour. Lines count from 1; 0 means none.
class TSourceView : public QPlainTextEdit {
public:
    TSourceView(const QString& text, QWidget* parent);

    int LineCount() const;
    // The line drawn at `y` in viewport (and margin) coordinates, or 0 when no line is there.
    int LineAtY(int y) const;
    // Where `line` is drawn, in viewport (and margin) coordinates; empty for a line that does not
    // exist.
    QRect LineRect(int line) const;
    // The line of the text cursor.
    int CursorLine() const;
    QWidget* Margin() const { return MarginArea; }

    // Redraws the marks; cheap, the text is never touched.
    void SetMarks(int currentLine, int breakpointLine);
    int MarkedCurrentLine() const { return CurrentLine; }
    int MarkedBreakpointLine() const { return BreakpointLine; }
    // Scrolls `line` into the middle of the view unless it is wholly visible already; a hidden
    // view scrolls when it is shown.
    void ScrollToLine(int line);

    std::function<void(int line)> OnMarginClicked;
    // Shown under the text's own items in the context menu.
    QAction* RunToCursorAction = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class TSourceMargin;
    int MarginWidth() const;
    void PaintMargin(const QRect& dirty);
    void MarginPressed(int y);

    QWidget* MarginArea = nullptr;
    int CurrentLine = 0;
    int BreakpointLine = 0;
    int PendingScrollLine = 0;
};

} // namespace velostra

class TfrmSource : public QWidget {
public:
    explicit TfrmSource(QWidget* parent);

    // One tab per file, titled with the file's name without its folder, in the given order: the
    // tab index is the file index of the other calls. A file with no text (nullopt: it could not
    // be read) shows a one-line note naming it instead. The window is titled "Source - " and
    // the first (main) file's name whichever tab is shown. Marks are cleared.
    void SetSources(const std::vector<QString>& fileNames,
                    const std::vector<std::optional<QString>>& texts);
    // No tabs, no marks; titled "Source".
    void Clear();

    // Draws `line` of file `file` in the listing's current-row colour, switches to its tab and
    // scrolls it into view when it moved. file < 0, or a line the file does not have: none. Only
    // redraws: cheap enough for every Step and every batch of a run.
    void ShowCurrentLine(int file, int line);
    // Draws `line` of file `file` in the breakpoint colour with a dot in the margin, in the
    // listing's colour for both when it is the current line too. file < 0: none.
    void ShowBreakpointLine(int file, int line);

    int FileCount() const;
    int CurrentFile() const; // the tab shown, -1 without tabs
    // The text view of a file, or nullptr for a file without text or out of range.
    velostra::TSourceView* SourceView(int file) const;

    // The user clicked the line-number margin on `line` of `file`.
    std::function<void(int file, int line)> OnMarginClicked;
    // "Run to Cursor" (context menu, Ctrl+F10): the text cursor's line of the tab shown.
    std::function<void(int file, int line)> OnRunToLine;

    QTabWidget* tabSources = nullptr;
    QAction* actRunToCursor = nullptr;

private:
    void UpdateMarks(int file);
    void RunToCursor();

    int CurrentLineFile = -1;
    int CurrentLineNumber = 0;
    int BreakpointFile = -1;
    int BreakpointLineNumber = 0;
};
