// The Source and Watch windows on their own: tabs and marks, margin clicks and Run to Cursor,
// watch values and change marks between stops, added addresses, the stopwatch text.
#include "pic_emu.h"
#include "program_grid.h"
#include "source_window.h"
#include "watch_format.h"
#include "watch_window.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using velostra::TWatchColumn;

namespace {

// "line 1" .. "line <count>", one per line.
QString NumberedLines(int count)
{
    QStringList lines;
    for (int line = 1; line <= count; ++line) {
        lines << QStringLiteral("line %1").arg(line);
    }
    return lines.join(QLatin1Char('\n'));
}

// Runs `words` (from address 0) on a fresh chip in the simple model.
void LoadProgram(CPicEmu& emu, const std::vector<uint16_t>& words)
{
    char text[8];
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(words[i]));
        emu.SetProgramWord(text, static_cast<int>(i));
    }
    emu.DecodeProgram(static_cast<int>(words.size()));
    emu.Reset();
}
constexpr uint16_t Movlw(int k) { return static_cast<uint16_t>(0x3000 | k); }
constexpr uint16_t Movwf(int f) { return static_cast<uint16_t>(0x0080 | f); }

// The marks a view shows: for each extra selection, its line and colour.
struct TMark {
    int Line;
    QColor Color;
    bool operator==(const TMark&) const = default;
};
std::vector<TMark> Marks(const velostra::TSourceView& view)
{
    std::vector<TMark> marks;
    for (const QTextEdit::ExtraSelection& selection : view.extraSelections()) {
        marks.push_back(
            {selection.cursor.blockNumber() + 1, selection.format.background().color()});
    }
    return marks;
}

class SourceWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Window = std::make_unique<TfrmSource>(nullptr);
        Window->SetSources({QStringLiteral("/src/main.asm"), QStringLiteral("lib/delay.inc"),
                            QStringLiteral("/gone/missing.inc")},
                           {NumberedLines(200), NumberedLines(30), std::nullopt});
        Window->resize(500, 300);
        Window->show();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<TfrmSource> Window;
};

TEST_F(SourceWindowTest, TabsTitlesAndUnreadableNote)
{
    EXPECT_EQ(Window->windowTitle(), "Source - main.asm");
    ASSERT_EQ(Window->FileCount(), 3);
    const QString titles[] = {"main.asm", "delay.inc", "missing.inc"};
    for (int tab = 0; tab < 3; ++tab) {
        EXPECT_EQ(Window->tabSources->tabText(tab), titles[tab]);
    }
    EXPECT_EQ(Window->tabSources->tabToolTip(1), "lib/delay.inc");
    ASSERT_NE(Window->SourceView(1), nullptr);
    EXPECT_EQ(Window->SourceView(1)->LineCount(), 30);
    EXPECT_TRUE(Window->SourceView(1)->isReadOnly());
    EXPECT_EQ(Window->SourceView(2), nullptr);
    const auto* note = qobject_cast<QLabel*>(Window->tabSources->widget(2));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), "Could not read /gone/missing.inc");

    Window->ShowCurrentLine(0, 5);
    Window->Clear();
    EXPECT_EQ(Window->FileCount(), 0);
    EXPECT_EQ(Window->windowTitle(), "Source");
    Window->ShowCurrentLine(0, 5); // no tabs: nothing to mark, no crash
    EXPECT_EQ(Window->CurrentFile(), -1);
}

TEST_F(SourceWindowTest, CurrentAndBreakpointLinesInTheListingColours)
{
    const QColor current = velostra::CurrentRowColor;
    const QColor breakpoint = velostra::BreakpointRowColor;
    const QColor both = velostra::CurrentBreakpointRowColor;
    struct Case {
        const char* name;
        int currentFile, currentLine, breakpointFile, breakpointLine;
        int tabAfter;
        std::vector<TMark> mainMarks, includeMarks;
    };
    const Case cases[] = {
        {"current line in the main file", 0, 5, -1, 0, 0, {{5, current}}, {}},
        {"current line moves to the include file", 1, 12, -1, 0, 1, {}, {{12, current}}},
        {"breakpoint elsewhere", 1, 12, 0, 150, 1, {{150, breakpoint}}, {{12, current}}},
        {"current line on the breakpoint", 0, 150, 0, 150, 0, {{150, both}}, {}},
        {"breakpoint moves off the current line",
         0,
         150,
         1,
         3,
         0,
         {{150, current}},
         {{3, breakpoint}}},
        {"line past the end: no current line", 0, 201, 1, 3, 0, {}, {{3, breakpoint}}},
        {"unreadable file: its tab, no marks", 2, 4, -1, 0, 2, {}, {}},
        {"none at all", -1, 0, -1, 0, 2, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window->ShowCurrentLine(c.currentFile, c.currentLine);
        Window->ShowBreakpointLine(c.breakpointFile, c.breakpointLine);
        EXPECT_EQ(Window->CurrentFile(), c.tabAfter);
        EXPECT_EQ(Marks(*Window->SourceView(0)), c.mainMarks);
        EXPECT_EQ(Marks(*Window->SourceView(1)), c.includeMarks);
    }
}

TEST_F(SourceWindowTest, CurrentLineIsScrolledIntoView)
{
    velostra::TSourceView& view = *Window->SourceView(0);
    const int viewportHeight = view.viewport()->height();
    for (const int line : {180, 3, 100, 101}) {
        SCOPED_TRACE(line);
        Window->ShowCurrentLine(0, line);
        QCoreApplication::processEvents();
        const QRect rect = view.LineRect(line);
        EXPECT_GE(rect.top(), 0);
        EXPECT_LE(rect.bottom(), viewportHeight);
    }
    // A line already on screen does not scroll the view.
    const int scrolled = view.verticalScrollBar()->value();
    Window->ShowCurrentLine(0, 102);
    EXPECT_EQ(view.verticalScrollBar()->value(), scrolled);
}

TEST_F(SourceWindowTest, MarginClickNamesTheLineUnderTheMouse)
{
    std::vector<std::pair<int, int>> clicks;
    Window->OnMarginClicked = [&clicks](int file, int line) { clicks.emplace_back(file, line); };
    struct Case {
        const char* name;
        int file;
        int scrollToLine; // 0: leave the view where it is
        int line;
    };
    const Case cases[] = {{"first line", 0, 0, 1},
                          {"line 7", 0, 0, 7},
                          {"after scrolling down", 0, 160, 160},
                          {"include file", 1, 0, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks.clear();
        Window->tabSources->setCurrentIndex(c.file);
        velostra::TSourceView& view = *Window->SourceView(c.file);
        if (c.scrollToLine > 0) {
            view.ScrollToLine(c.scrollToLine);
        }
        QCoreApplication::processEvents();
        const QRect rect = view.LineRect(c.line);
        QTest::mouseClick(view.Margin(), Qt::LeftButton, {}, QPoint(4, rect.center().y()));
        EXPECT_EQ(clicks, (std::vector<std::pair<int, int>>{{c.file, c.line}}));
    }

    // Below the last line of the short file there is no line to name.
    clicks.clear();
    velostra::TSourceView& include = *Window->SourceView(1);
    include.verticalScrollBar()->setValue(include.verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    const int belowLast = include.LineRect(30).bottom() + 3;
    ASSERT_LT(belowLast, include.Margin()->height());
    QTest::mouseClick(include.Margin(), Qt::LeftButton, {}, QPoint(4, belowLast));
    EXPECT_TRUE(clicks.empty());
}

TEST_F(SourceWindowTest, RunToCursorNamesTheCursorLine)
{
    std::vector<std::pair<int, int>> runs;
    Window->OnRunToLine = [&runs](int file, int line) { runs.emplace_back(file, line); };
    EXPECT_EQ(Window->actRunToCursor->shortcut(), QKeySequence(QStringLiteral("Ctrl+F10")));

    // The action: the text cursor's line of the tab shown.
    Window->tabSources->setCurrentIndex(1);
    velostra::TSourceView& view = *Window->SourceView(1);
    QTextCursor cursor(view.document()->findBlockByNumber(8));
    view.setTextCursor(cursor);
    Window->actRunToCursor->trigger();
    EXPECT_EQ(runs, (std::vector<std::pair<int, int>>{{1, 9}}));

    // Ctrl+F10 in the text does the same.
    runs.clear();
    Window->activateWindow();
    view.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    QTest::keyClick(Window->windowHandle(), Qt::Key_F10, Qt::ControlModifier);
    // QTest leaves Ctrl held in the application's state; later tests must not see it.
    QTest::keyRelease(Window->windowHandle(), Qt::Key_Control);
    EXPECT_EQ(QGuiApplication::keyboardModifiers(), Qt::NoModifier);
    EXPECT_EQ(runs, (std::vector<std::pair<int, int>>{{1, 9}}));

    // A right click on line 4: the menu offers Run to Cursor, which runs to line 4.
    runs.clear();
    QCoreApplication::processEvents();
    QStringList menuItems;
    QTimer::singleShot(0, [&menuItems] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            return;
        }
        QAction* runToCursor = nullptr;
        for (QAction* action : menu->actions()) {
            menuItems << action->text();
            if (action->text() == "Run to Cursor") {
                runToCursor = action;
            }
        }
        menu->close();
        if (runToCursor != nullptr) {
            runToCursor->trigger();
        }
    });
    const QPoint onLine4 = view.LineRect(4).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, onLine4,
                            view.viewport()->mapToGlobal(onLine4));
    QApplication::sendEvent(view.viewport(), &event);
    EXPECT_TRUE(menuItems.contains("Run to Cursor")) << menuItems.join(", ").toStdString();
    EXPECT_EQ(runs, (std::vector<std::pair<int, int>>{{1, 4}}));

    // No readable file shown: nothing to run to.
    runs.clear();
    Window->tabSources->setCurrentIndex(2);
    Window->actRunToCursor->trigger();
    EXPECT_TRUE(runs.empty());
}

TEST(WatchFormat, StopwatchTime)
{
    struct Case {
        const char* name;
        long long instructions;
        double clockMHz;
        const char* text;
    };
    const Case cases[] = {
        {"nothing yet", 0, 4.0, "0 s"},
        {"one instruction at 10 MHz", 1, 10.0, "400 ns"},
        {"one instruction at 4 MHz", 1, 4.0, "1 us"},
        {"12.5 us", 25, 8.0, "12.5 us"},
        {"four significant digits", 3, 3.2768, "3.662 us"},
        {"rounds up into the next unit", 999999, 4.0, "1 s"},
        {"just below a millisecond", 999, 4.0, "999 us"},
        {"slowest clock", 1, 0.0004, "10 ms"},
        {"minutes stay seconds", 150000000, 4.0, "150 s"},
        {"rounds up to whole seconds", 9999900000LL, 4.0, "10000 s"},
        {"whole seconds past 10000", 123456789012LL, 4.0, "123457 s"},
        {"negative count", -1, 4.0, "-"},
        {"no clock", 5, 0.0, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(velostra::StopwatchTimeText(c.instructions, c.clockMHz), c.text);
    }
}

TEST(WatchFormat, TypedAddresses)
{
    struct Case {
        const char* text;
        std::optional<int> address;
    };
    const Case cases[] = {{"0C", 0x0C},          {"c", 0x0C},
                          {"0x20", 0x20},        {" 0X4f ", 0x4F},
                          {"20h", 0x20},         {"08C", 0x8C},
                          {"FE", 0xFE},          {"FF", std::nullopt},
                          {"100", std::nullopt}, {"0x", std::nullopt},
                          {"h", std::nullopt},   {"", std::nullopt},
                          {"1G", std::nullopt},  {"0x-1", std::nullopt},
                          {"0x0FE", 0xFE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(velostra::ParseWatchAddress(c.text), c.address);
    }
}

TEST(WatchWindow, ValuesInEveryForm)
{
    struct Case {
        const char* name;
        int value;
        QString hex, decimal, binary, character;
    };
    const Case cases[] = {{"zero", 0x00, "00", "0", "00000000", "."},
                          {"letter A", 0x41, "41", "65", "01000001", "A"},
                          {"DEL is not printable", 0x7F, "7F", "127", "01111111", "."},
                          {"all ones", 0xFF, "FF", "255", "11111111", "."},
                          {"space", 0x20, "20", "32", "00100000", " "},
                          {"tilde", 0x7E, "7E", "126", "01111110", "~"}};
    std::vector<uint16_t> program;
    std::vector<std::pair<std::string, int>> variables;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const int address = 0x0C + static_cast<int>(i);
        program.push_back(Movlw(cases[i].value));
        program.push_back(Movwf(address));
        variables.emplace_back(cases[i].name, address);
    }
    CPicEmu emu;
    LoadProgram(emu, program);
    for (std::size_t i = 0; i < program.size(); ++i) {
        emu.Step();
    }
    TfrmWatch watch(nullptr);
    watch.SetVariables(variables);
    watch.ShowValues(emu);
    ASSERT_EQ(watch.RowCount(), static_cast<int>(std::size(cases)));
    for (int row = 0; row < watch.RowCount(); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(watch.CellText(row, TWatchColumn::Name), c.name);
        EXPECT_EQ(watch.CellText(row, TWatchColumn::Address),
                  QString::asprintf("%02X", 0x0C + row));
        EXPECT_EQ(watch.CellText(row, TWatchColumn::Hex), c.hex);
        EXPECT_EQ(watch.CellText(row, TWatchColumn::Decimal), c.decimal);
        EXPECT_EQ(watch.CellText(row, TWatchColumn::Binary), c.binary);
        EXPECT_EQ(watch.CellText(row, TWatchColumn::Char), c.character);
    }
}

TEST(WatchWindow, ChangesAreMarkedBetweenStopsOnly)
{
    CPicEmu emu;
    LoadProgram(emu, {Movlw(1), Movwf(0x0C), Movlw(2), Movwf(0x0D), Movlw(5), Movwf(0x0C), Movlw(1),
                      Movwf(0x0C)});
    TfrmWatch watch(nullptr);
    watch.SetVariables({{"a", 0x0C}, {"b", 0x0D}});
    watch.MarkStop(emu); // the reset chip
    struct Case {
        const char* name;
        int steps;
        bool stop; // a stop, or a refresh while running
        QString aHex;
        bool aChanged, bChanged;
    };
    const Case cases[] = {
        {"running: a set, no stop yet", 2, false, "01", false, false},
        {"stop: a changed", 0, true, "01", true, false},
        {"stop: b changed, a kept", 2, true, "01", false, true},
        {"running: a goes to 5, marks stay", 2, false, "05", false, true},
        {"stop: a back to 1, nothing changed", 2, true, "01", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < c.steps; ++i) {
            emu.Step();
        }
        if (c.stop) {
            watch.MarkStop(emu);
        } else {
            watch.ShowValues(emu);
        }
        EXPECT_EQ(watch.CellText(0, TWatchColumn::Hex), c.aHex);
        EXPECT_EQ(watch.IsRowChanged(0), c.aChanged);
        EXPECT_EQ(watch.IsRowChanged(1), c.bChanged);
        const QBrush expected = c.aChanged ? QBrush(velostra::ChangedWatchRowColor) : QBrush();
        for (int column = 0; column < 6; ++column) {
            EXPECT_EQ(watch.grdWatch->item(0, column)->background(), expected);
        }
    }
}

TEST(WatchWindow, AddedRowKnowsTheStopsBeforeIt)
{
    CPicEmu emu;
    LoadProgram(emu, {Movlw(7), Movwf(0x20)});
    TfrmWatch watch(nullptr);
    watch.SetVariables({});
    watch.MarkStop(emu);
    emu.Step();
    emu.Step();
    watch.MarkStop(emu);
    ASSERT_TRUE(watch.AddWatch("0x20"));
    EXPECT_EQ(watch.CellText(0, TWatchColumn::Hex), "07");
    EXPECT_TRUE(watch.IsRowChanged(0));

    // A new program forgets the stops: the next one is the first.
    watch.SetVariables({});
    watch.MarkStop(emu);
    EXPECT_FALSE(watch.IsRowChanged(0));
}

TEST(WatchWindow, UserRowsAddRemoveAndSurviveNewVariables)
{
    TfrmWatch watch(nullptr);
    watch.ResolveName = [](const QString& name) -> std::optional<int> {
        if (name == "count") {
            return 0x0E;
        }
        if (name == "far") {
            return 0x1FF;
        }
        return std::nullopt;
    };
    // Listed by address; an address outside the register file is left out.
    watch.SetVariables({{"flags", 0x0F}, {"bad", 0x1FF}, {"count", 0x0E}});
    ASSERT_EQ(watch.RowCount(), 2);
    EXPECT_EQ(watch.CellText(0, TWatchColumn::Name), "count");

    struct Case {
        const char* text;
        bool added;
        QString name, address; // of the last row after the call
        int rows;
    };
    const Case cases[] = {
        {"0x20", true, "0x20", "20", 3},     {"8C", true, "0x8C", "08C", 4},
        {"status", true, "STATUS", "03", 5}, {"86h", true, "TRISB", "086", 6},
        {"count", true, "TRISB", "086", 6}, // watched already: selected
        {"far", false, "TRISB", "086", 6},   {"nothing", false, "TRISB", "086", 6},
        {"0xFF", false, "TRISB", "086", 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(watch.AddWatch(c.text), c.added);
        ASSERT_EQ(watch.RowCount(), c.rows);
        EXPECT_EQ(watch.CellText(c.rows - 1, TWatchColumn::Name), c.name);
        EXPECT_EQ(watch.CellText(c.rows - 1, TWatchColumn::Address), c.address);
        EXPECT_EQ(watch.lblAddError->isHidden(), c.added);
    }
    EXPECT_EQ(watch.grdWatch->currentRow(), 0); // "count" was selected

    // The Add button and the line edit.
    watch.edtAddress->setText("21");
    watch.btnAdd->click();
    EXPECT_EQ(watch.RowCount(), 7);
    EXPECT_TRUE(watch.edtAddress->text().isEmpty());

    // Delete removes the selected rows.
    watch.grdWatch->selectionModel()->select(watch.grdWatch->model()->index(2, 0),
                                             QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows); // 0x20
    ASSERT_TRUE(watch.actRemove->isEnabled());
    watch.actRemove->trigger();
    EXPECT_EQ(watch.RowCount(), 6);

    // New variables: the user's rows stay, after them.
    watch.SetVariables({{"total", 0x10}});
    const QString names[] = {"total", "0x8C", "STATUS", "TRISB", "0x21"};
    ASSERT_EQ(watch.RowCount(), 5);
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(watch.CellText(row, TWatchColumn::Name), names[row]);
    }
}

TEST(WatchWindow, StopwatchAndZero)
{
    TfrmWatch watch(nullptr);
    int zeroCalls = 0;
    watch.OnZero = [&zeroCalls] { ++zeroCalls; };
    watch.ShowStopwatch(25, 8.0);
    EXPECT_EQ(watch.lblInstructions->text(), "Instructions: 25");
    EXPECT_EQ(watch.lblTime->text(), "Time: 12.5 us");
    watch.btnZero->click();
    EXPECT_EQ(zeroCalls, 1);
}

} // namespace
