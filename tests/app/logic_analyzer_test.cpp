// Window > Logic Analyzer on the Timer0 square-wave example at 4 MHz (RB0 toggles every 500
// steps): recording while open, the bound, cursors and their reading, zoom and pan, the pin
// list, reset marks, the VCD export against velostra-run's own dump, Clear, and the redraw rate.
#include "bundled_form.h"
#include "logic_analyzer_window.h"
#include "pic_emu.h"
#include "run_process.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <sstream>

namespace {

constexpr int RB0 = 5;
constexpr long long HalfPeriodSteps = 500; // at any clock
const QString RunExe = QStringLiteral(VELOSTRA_RUN_DIR "/velostra-run");

class LogicAnalyzerTest : public BundledFormTest {
protected:
    void SetUp() override
    {
        BundledFormTest::SetUp();
        OpenExample("timer_square_wave");
    }
    void Open()
    {
        Form->ShowLogicAnalyzer();
        Analyzer = Form->frmLogicAnalyzer;
        ASSERT_NE(Analyzer, nullptr);
        ProcessEvents();
    }
    void Ticks(int count)
    {
        Form->btnStartClick();
        for (int tick = 0; tick < count; ++tick) {
            Form->EmuTick();
        }
        Form->btnPauseClick();
    }
    const velostra::TLogicCapture& Capture() const { return Form->LogicRecorder->Capture; }
    // The steps at which RB0 changed, the start excluded.
    std::vector<long long> Rb0Edges() const
    {
        std::vector<long long> edges;
        for (std::size_t i = 1; i < Capture().Size(); ++i) {
            if (((Capture().At(i).Pins ^ Capture().At(i - 1).Pins) & velostra::PinLevelBit(RB0)) !=
                0) {
                edges.push_back(Capture().At(i).Step);
            }
        }
        return edges;
    }
    int RowOf(int pin) const
    {
        const auto& pins = Analyzer->View->Pins;
        return static_cast<int>(std::find(pins.begin(), pins.end(), pin) - pins.begin());
    }
    QPoint PointAt(long long step, int pin, int dx = 0) const
    {
        const auto* view = Analyzer->View;
        const double x =
            velostra::TLogicTraceView::NameWidthPx + view->Axis.XOf(static_cast<double>(step));
        return QPoint(static_cast<int>(std::lround(x)) + dx,
                      velostra::TLogicTraceView::AxisHeightPx +
                          RowOf(pin) * velostra::TLogicTraceView::RowHeightPx +
                          velostra::TLogicTraceView::RowHeightPx / 2);
    }
    void SendMouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(at), Analyzer->View->mapToGlobal(QPointF(at)), button,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(Analyzer->View, &event);
    }

    velostra::TLogicAnalyzerWindow* Analyzer = nullptr;
};

TEST_F(LogicAnalyzerTest, RecordsEveryPinChangeWithItsStepWhileOpen)
{
    Open();
    Ticks(2);
    // TRISB is cleared by the third instruction: the change carries that step.
    ASSERT_GE(Capture().Size(), 2u);
    EXPECT_EQ(Capture().At(1).Step, 3);
    EXPECT_EQ(Capture().At(1).Pins & velostra::PinTrisBit(RB0), 0u);
    const std::vector<long long> edges = Rb0Edges();
    ASSERT_GE(edges.size(), 150u);
    for (std::size_t i = 1; i < edges.size(); ++i) {
        ASSERT_EQ(edges[i] - edges[i - 1], HalfPeriodSteps) << "edge " << i;
    }
    EXPECT_EQ(Capture().EndStep(), Form->Sim->StepCount());

    // Closed, it records nothing; opened again, it starts a new record.
    Analyzer->close();
    const std::size_t kept = Capture().Size();
    Ticks(1);
    EXPECT_EQ(Capture().Size(), kept);
    Open();
    EXPECT_EQ(Capture().Size(), 1u);
    EXPECT_EQ(Capture().OriginStep(), Form->Sim->StepCount());
}

TEST_F(LogicAnalyzerTest, CursorsSnapToANearbyEdgeAndReadTheTimeAndFrequency)
{
    Open();
    Ticks(1);
    Analyzer->btnFollow->setChecked(false);
    const long long edge = Rb0Edges().at(4);
    Analyzer->View->Axis = velostra::TTimeAxis{static_cast<double>(edge - 1000), 10};
    struct Case {
        const char* name;
        long long step;
        int dx;
        Qt::MouseButton button;
        long long a;
        long long b; // -1: not placed
        const char* reading;
    };
    const Case cases[] = {
        {"A snaps to the edge 3 pixels away", edge, 3, Qt::LeftButton, edge, -1, "A 0 ns"},
        {"B two edges on: a period", edge + 2 * HalfPeriodSteps, -4, Qt::RightButton, edge,
         edge + 2 * HalfPeriodSteps, "B - A = 1 ms = 1 kHz"},
        {"A far from any edge stays where clicked", edge + 300, 0, Qt::LeftButton, edge + 300,
         edge + 2 * HalfPeriodSteps, "B - A = 700 us = 1.429 kHz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint at = PointAt(c.step, RB0, c.dx);
        SendMouse(QEvent::MouseButtonPress, at, c.button, c.button);
        SendMouse(QEvent::MouseButtonRelease, at, c.button, Qt::NoButton);
        EXPECT_EQ(Analyzer->View->CursorA.value_or(-1), c.a);
        EXPECT_EQ(Analyzer->View->CursorB.value_or(-1), c.b);
        if (c.b < 0) {
            // The first cursor's time counts from the analyzer's start.
            EXPECT_TRUE(Analyzer->lblCursors->text().startsWith(
                QStringLiteral("A %1 ms").arg(static_cast<double>(edge) / 1000)))
                << Analyzer->lblCursors->text().toStdString();
        } else {
            EXPECT_TRUE(Analyzer->lblCursors->text().endsWith(QString::fromLatin1(c.reading)))
                << Analyzer->lblCursors->text().toStdString();
        }
    }
}

TEST_F(LogicAnalyzerTest, DraggingPansAndStopsFollowingAndTheWheelZoomsAroundTheMouse)
{
    Open();
    Ticks(1);
    auto* view = Analyzer->View;
    ASSERT_TRUE(Analyzer->btnFollow->isChecked());
    // Following: the run's end is at the right edge.
    EXPECT_NEAR(view->Axis.XOf(static_cast<double>(Form->Sim->StepCount())), view->TraceWidth(),
                1e-6);
    const double first = view->Axis.FirstStep;
    const double stepsPerPixel = view->Axis.StepsPerPixel;
    const QPoint from(300, 40);
    SendMouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    SendMouse(QEvent::MouseMove, from - QPoint(50, 0), Qt::NoButton, Qt::LeftButton);
    SendMouse(QEvent::MouseButtonRelease, from - QPoint(50, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_DOUBLE_EQ(view->Axis.FirstStep, first + 50 * stepsPerPixel);
    EXPECT_FALSE(Analyzer->btnFollow->isChecked());
    EXPECT_FALSE(view->CursorA.has_value()); // a drag places no cursor

    const QPointF at(250, 40);
    const double stepUnderMouse =
        view->Axis.StepAt(at.x() - velostra::TLogicTraceView::NameWidthPx);
    QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    EXPECT_DOUBLE_EQ(view->Axis.StepsPerPixel, stepsPerPixel * 0.8 * 0.8);
    EXPECT_NEAR(view->Axis.StepAt(at.x() - velostra::TLogicTraceView::NameWidthPx), stepUnderMouse,
                1e-6);

    Analyzer->btnFit->click();
    EXPECT_NEAR(view->Axis.XOf(static_cast<double>(Capture().EndStep())), view->TraceWidth(), 1e-6);
}

TEST_F(LogicAnalyzerTest, PinListChoosesAndOrdersTheTraces)
{
    Open();
    QListWidget* list = Analyzer->lstPins;
    list->item(0)->setCheckState(Qt::Unchecked); // RA0
    list->setCurrentRow(RB0 + 1);                // RB1
    Analyzer->btnUp->click();
    Analyzer->btnUp->click();
    const std::vector<int> expected = {1, 2, 3, 6, 4, 5, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(Analyzer->View->Pins, expected);
    EXPECT_EQ(list->currentRow(), RB0 - 1);
}

TEST_F(LogicAnalyzerTest, AtTheBoundTheOldestChangesGoAndTheCutIsShown)
{
    Form->LogicRecorder = std::make_unique<velostra::TLogicCaptureObserver>(*Form->Sim, 64);
    Open();
    Ticks(1);
    QTest::qWait(velostra::TLogicAnalyzerWindow::MinRedrawIntervalMs + 10); // the redraw
    EXPECT_EQ(Capture().Size(), 64u);
    EXPECT_GT(Capture().DroppedChanges(), 0);
    EXPECT_TRUE(Analyzer->lblRecord->text().contains(QStringLiteral("older dropped")));
    // Before the cut nothing is known.
    Analyzer->btnFollow->setChecked(false);
    Analyzer->View->Axis = velostra::TTimeAxis{static_cast<double>(Capture().FirstStep() - 100), 1};
    const QPoint before = PointAt(Capture().FirstStep() - 50, RB0);
    EXPECT_TRUE(Analyzer->View->HoverText(before.x(), before.y()).startsWith("RB0: not recorded"));
    const QPoint after = PointAt(Capture().FirstStep() + 1, RB0);
    EXPECT_TRUE(Analyzer->View->HoverText(after.x(), after.y()).startsWith("RB0 = "));
}

TEST_F(LogicAnalyzerTest, ResetAndHaltMarkARestartAndClearStartsAgain)
{
    Open();
    Ticks(1);
    const long long resetAt = Form->Sim->StepCount();
    Form->btnResetClick();
    Ticks(1);
    const long long haltAt = Form->Sim->StepCount();
    Form->btnStopClick();
    ASSERT_EQ(Capture().Resets().size(), 2u);
    EXPECT_EQ(Capture().Resets()[0], resetAt);
    EXPECT_EQ(Capture().Resets()[1], haltAt);

    Analyzer->View->CursorA = 10;
    Analyzer->btnClear->click();
    EXPECT_EQ(Capture().Size(), 1u);
    EXPECT_TRUE(Capture().Resets().empty());
    EXPECT_EQ(Capture().OriginStep(), Form->Sim->StepCount());
    EXPECT_FALSE(Analyzer->View->CursorA.has_value());
}

TEST_F(LogicAnalyzerTest, RedrawsAtBatchEndsAtMostTwentyTimesASecondAndAtASteps)
{
    Open();
    const int opened = Analyzer->Redraws;
    QTest::qWait(velostra::TLogicAnalyzerWindow::MinRedrawIntervalMs + 10);
    Ticks(10);
    EXPECT_EQ(Analyzer->Redraws, opened + 1); // the first batch end; the next wait for the timer
    EXPECT_TRUE(Analyzer->RedrawTimer->isActive());
    QTest::qWait(velostra::TLogicAnalyzerWindow::MinRedrawIntervalMs + 10);
    EXPECT_EQ(Analyzer->Redraws, opened + 2);
    QTest::qWait(velostra::TLogicAnalyzerWindow::MinRedrawIntervalMs + 10);
    Form->btnStepClick();
    EXPECT_EQ(Analyzer->Redraws, opened + 3);
}

// The signals as `(time, value)` changes, by signal code, from a VCD text.
std::map<char, std::vector<std::pair<long long, std::string>>> VcdChanges(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    std::istringstream text(file.readAll().toStdString());
    std::map<char, std::vector<std::pair<long long, std::string>>> changes;
    long long time = 0;
    for (std::string line; std::getline(text, line);) {
        if (line.empty() || line[0] == '$') {
            continue;
        }
        if (line[0] == '#') {
            time = std::stoll(line.substr(1));
        } else if (line[0] == 'b') {
            changes[line.back()].emplace_back(time, line.substr(1, line.find(' ') - 1));
        } else {
            changes[line[1]].emplace_back(time, line.substr(0, 1));
        }
    }
    return changes;
}

QString VcdHeader(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The version line names the program that wrote it.
    const auto from = text.indexOf(QStringLiteral("$timescale"));
    return text.mid(from, text.indexOf(QStringLiteral("$enddefinitions")) - from);
}

TEST_F(LogicAnalyzerTest, ExportWritesTheRunnersVcdSignalsWithTheSameChanges)
{
    QTemporaryDir temp;
    Open();
    Ticks(1);
    Dialogs.SaveAnswers.push_back(temp.filePath(QStringLiteral("square")));
    Analyzer->ExportVcd();
    ASSERT_TRUE(Dialogs.Messages.empty()) << Dialogs.Messages.front().Text.toStdString();
    const QString exported = temp.filePath(QStringLiteral("square.vcd"));
    ASSERT_TRUE(QFile::exists(exported));

    const QString runner = temp.filePath(QStringLiteral("runner.vcd"));
    const RunOutput run =
        RunVelostraRun(RunExe,
                       {QStringLiteral("Hex Files/timer_square_wave.hex"),
                        QStringLiteral("--clock"), QStringLiteral("4"), QStringLiteral("--steps"),
                        QString::number(Form->Sim->StepCount()), QStringLiteral("--vcd"), runner},
                       QStringLiteral(VELOSTRA_RUN_DIR));
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(VcdHeader(exported), VcdHeader(runner));
    auto mine = VcdChanges(exported);
    auto theirs = VcdChanges(runner);
    // Every pin and both TRIS registers change at the same nanosecond; W is only sampled at pin
    // changes by the analyzer.
    for (char code = '!'; code < '!' + 15; ++code) {
        SCOPED_TRACE(std::string("signal ") + code);
        EXPECT_EQ(mine[code], theirs[code]);
    }
    EXPECT_GE(mine['&'].size(), 100u); // RB0

    // GTKWave's converter reads it.
    const QString vcd2fst = QStandardPaths::findExecutable(QStringLiteral("vcd2fst"));
    if (vcd2fst.isEmpty()) {
        GTEST_SKIP() << "vcd2fst is not installed";
    }
    QProcess convert;
    const QString fst = temp.filePath(QStringLiteral("square.fst"));
    convert.start(vcd2fst, {exported, fst});
    ASSERT_TRUE(convert.waitForFinished(30000));
    EXPECT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
    EXPECT_GT(QFileInfo(fst).size(), 0);
}

TEST_F(LogicAnalyzerTest, ExportAsksBeforeOverwritingAndReportsAFailedWrite)
{
    QTemporaryDir temp;
    Open();
    Ticks(1);
    const QString existing = temp.filePath(QStringLiteral("old.vcd"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    Dialogs.SaveAnswers.push_back(existing);
    Dialogs.MessageAnswers.push_back(false); // Cancel the overwrite
    Analyzer->ExportVcd();
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Dialogs.Messages[0].Text, QStringLiteral("Overwrite File?"));
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep"));

    Dialogs.SaveAnswers.push_back(temp.filePath(QStringLiteral("no/such/folder/x.vcd")));
    Analyzer->ExportVcd();
    ASSERT_EQ(Dialogs.Messages.size(), 2u);
    EXPECT_TRUE(Dialogs.Messages[1].Text.startsWith(QStringLiteral("Cannot write")))
        << Dialogs.Messages[1].Text.toStdString();
}

} // namespace
