// The program as written in the main window: the .cod beside a HEX gives the Source window, which
// follows Step and sets the breakpoint; Step Over, Step Out and Run to Cursor; the Watch window's
// highlight and stopwatch; Open Source with gpasm's errors; Reload keeping the layout.
#include "window_fixture.h"

#include "pic_emu.h"
#include "source_window.h"
#include "watch_window.h"

#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QTextStream>
#include <QUrl>

namespace {

const QString FixtureDir = QStringLiteral(VELOSTRA_SOURCE_FIXTURES);

// The 1-based line of the first line of the fixture's source holding `text`.
int LineOf(const QString& text)
{
    QFile file(FixtureDir + QStringLiteral("/source_debug.asm"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QTextStream in(&file);
    for (int line = 1; !in.atEnd(); ++line) {
        if (in.readLine().contains(text)) {
            return line;
        }
    }
    ADD_FAILURE() << "no line holds " << text.toStdString();
    return 0;
}

class SourceDebugTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        Form->show();
        Dialogs.OpenAnswers.push_back(FixtureDir + QStringLiteral("/source_debug.hex"));
        Form->LoadHexFile();
        ASSERT_TRUE(Dialogs.Messages.empty());
        ASSERT_TRUE(Form->Cod.has_value());
    }
    int Pc() const { return Form->Sim->Emu->GetPC(); }
    bool Running() const { return Form->TickTimerId->isActive(); }
    // Ticks until the run stops, at most `ticks` times.
    void RunToStop(int ticks = 50)
    {
        for (int tick = 0; tick < ticks && Running(); ++tick) {
            Form->EmuTick();
        }
    }
    int CurrentSourceLine() const
    {
        return Form->frmSource->SourceView(0)->MarkedCurrentLine();
    }
};

TEST_F(SourceDebugTest, TheSourceWindowOpensAndFollowsEveryStep)
{
    EXPECT_TRUE(Form->frmSource->isVisible());
    EXPECT_EQ(Form->frmSource->windowTitle(), "Source - source_debug.asm");
    EXPECT_EQ(CurrentSourceLine(), LineOf("start:"));
    Form->btnStepClick();
    EXPECT_EQ(CurrentSourceLine(), LineOf("main:"));
    Form->btnStepClick(); // into outer
    EXPECT_EQ(CurrentSourceLine(), LineOf("outer:"));
    // The listing's Asm cell names the label and the line.
    EXPECT_EQ(Form->AsmToolTip(4).section('\n', 0, 0), "outer:");
    EXPECT_TRUE(Form->AsmToolTip(4).contains(
        QStringLiteral("source_debug.asm:%1").arg(LineOf("outer:"))));
}

TEST_F(SourceDebugTest, TheBreakpointIsOneWhetherSetInTheSourceOrTheListing)
{
    Form->SourceMarginClicked(0, LineOf("incf"));
    EXPECT_EQ(Form->Breakpoint, 2);
    EXPECT_EQ(Form->gridProgram->CellText(2, velostra::BrkColumn), "||||||");
    EXPECT_EQ(Form->frmSource->SourceView(0)->MarkedBreakpointLine(), LineOf("incf"));
    // A line without code takes the next that has some: the blank line before outer.
    Form->SourceMarginClicked(0, LineOf("outer:") - 1);
    EXPECT_EQ(Form->Breakpoint, 4);
    EXPECT_TRUE(Form->gridProgram->CellText(2, velostra::BrkColumn).isEmpty());
    Form->SourceMarginClicked(0, LineOf("outer:"));
    EXPECT_EQ(Form->Breakpoint, -1) << "a second click clears it";
    // Set in the listing, drawn in the source.
    Form->SetBreakpoint(6);
    EXPECT_EQ(Form->frmSource->SourceView(0)->MarkedBreakpointLine(), LineOf("movwf"));

    // The run stops there.
    Form->btnStartClick();
    RunToStop();
    EXPECT_EQ(Pc(), 6);
    EXPECT_EQ(CurrentSourceLine(), LineOf("movwf"));
}

TEST_F(SourceDebugTest, StepOverStepOutAndRunToCursorStopWhereTheySay)
{
    Form->btnStepClick(); // 001: call outer
    ASSERT_EQ(Pc(), 1);
    Form->btnStepOverClick();
    EXPECT_TRUE(Running()) << "Step Over runs as Start does";
    RunToStop();
    EXPECT_FALSE(Running());
    EXPECT_EQ(Pc(), 2);
    EXPECT_TRUE(Form->btnPause->isChecked());
    EXPECT_EQ(Form->TemporaryStop, nullptr) << "the temporary stop lasts one run";

    Form->btnStepOverClick(); // not a call: a Step
    EXPECT_FALSE(Running());
    EXPECT_EQ(Pc(), 3);

    Form->btnStepClick(); // goto main
    Form->btnStepClick(); // call outer
    Form->btnStepClick(); // call inner
    ASSERT_EQ(Pc(), 8);
    Form->btnStepOutClick();
    RunToStop();
    EXPECT_EQ(Pc(), 5) << "back in outer";
    Form->btnStepOutClick();
    RunToStop();
    EXPECT_EQ(Pc(), 2) << "back in main";

    Form->RunToAddress(6);
    RunToStop();
    EXPECT_EQ(Pc(), 6);
    Form->RunToSourceLine(0, LineOf("nop"));
    RunToStop();
    EXPECT_EQ(Pc(), 8);

    // The breakpoint stops a Step Over first.
    Form->btnResetClick();
    Form->btnStepClick();
    Form->SetBreakpoint(8);
    Form->btnStepOverClick();
    RunToStop();
    EXPECT_EQ(Pc(), 8);
}

TEST_F(SourceDebugTest, TheWatchWindowShowsVariablesChangesAndTheStopwatch)
{
    Form->ShowWatchWindow();
    TfrmWatch& watch = *Form->frmWatch;
    ASSERT_EQ(watch.RowCount(), 2);
    EXPECT_EQ(watch.CellText(0, velostra::TWatchColumn::Name), "tally");
    EXPECT_EQ(watch.CellText(0, velostra::TWatchColumn::Address), "0C");
    EXPECT_EQ(watch.CellText(1, velostra::TWatchColumn::Name), "scratch");

    Form->RunToAddress(3); // after incf tally
    RunToStop();
    EXPECT_EQ(watch.CellText(0, velostra::TWatchColumn::Hex), "01");
    EXPECT_TRUE(watch.IsRowChanged(0));
    EXPECT_TRUE(watch.IsRowChanged(1)) << "scratch took 41";
    EXPECT_EQ(watch.CellText(1, velostra::TWatchColumn::Char), "A");
    Form->btnStepClick();
    EXPECT_FALSE(watch.IsRowChanged(0));
    EXPECT_FALSE(watch.IsRowChanged(1));

    // 4 MHz: one microsecond an instruction; Reset and Zero start again.
    Form->btnResetClick();
    for (int step = 0; step < 3; ++step) {
        Form->btnStepClick();
    }
    EXPECT_EQ(watch.lblInstructions->text(), "Instructions: 3");
    EXPECT_EQ(watch.lblTime->text(), "Time: 3 us");
    Form->ZeroStopwatch();
    Form->btnStepClick();
    EXPECT_EQ(watch.lblInstructions->text(), "Instructions: 1");
}

TEST_F(SourceDebugTest, OpenSourceListsAssemblerErrorsAndKeepsTheProgram)
{
    Run.WriteFile(QStringLiteral("broken.asm"),
                  "        list p=16f84\n        movlw undefined_thing\n        end\n");
    const std::vector<std::string> before = Form->ProgramWords;
    Dialogs.OpenAnswers.push_back(Run.Path() + QStringLiteral("/broken.asm"));
    Form->OpenSourceClick();
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Dialogs.Messages[0].Caption, "Error");
    EXPECT_TRUE(Dialogs.Messages[0].Detail.contains("broken.asm:2: error:"))
        << Dialogs.Messages[0].Detail.toStdString();
    EXPECT_EQ(Form->ProgramWords, before);
    EXPECT_TRUE(Form->Cod.has_value());
    EXPECT_FALSE(QFile::exists(Run.Path() + QStringLiteral("/broken.hex")))
        << "the user's folder gets no new file";
}

TEST_F(SourceDebugTest, ReloadReadsTheProgramAgainKeepingLayoutAndBreakpoint)
{
    // Opened as source: gpasm runs again on Reload.
    Run.WriteFile(QStringLiteral("blink.asm"), "        list p=16f84\n        org 0\nloop:   nop\n"
                                               "        goto loop\n        end\n");
    ASSERT_TRUE(Form->OpenProgramFile(Run.Path() + QStringLiteral("/blink.asm")));
    ASSERT_EQ(Form->ProgramWords.size(), 2u);
    Form->SetBreakpoint(1);
    const int plugin = Form->Sim->PluginFor("FixtureKnown");
    ASSERT_GE(plugin, 0);
    Form->Sim->PlaceDevice(plugin, 100, 200);

    Run.WriteFile(QStringLiteral("blink.asm"), "        list p=16f84\n        org 0\nloop:   nop\n"
                                               "        nop\n        goto loop\n        end\n");
    Form->ReloadProgramClick();
    EXPECT_TRUE(Dialogs.Messages.empty());
    EXPECT_EQ(Form->ProgramWords.size(), 3u);
    EXPECT_EQ(Form->Breakpoint, 1);
    EXPECT_EQ(Form->Sim->Devices().size(), 1u);
    EXPECT_EQ(Form->frmSource->windowTitle(), "Source - blink.asm");
}

// Files from the command line and dropped on the window open as their kind says, and a program
// that changes on disk is noted without a box.
TEST_F(SourceDebugTest, FilesOpenFromTheCommandLineAndByDropAndChangesAreNoted)
{
    const QString hex = QStringLiteral(VELOSTRA_RUN_DIR "/Hex Files/led_chaser.hex");
    Run.WriteFile(QStringLiteral("one.pel"), "[Program Version]\r\n1.0\r\n[Plugins]\r\n"
                                             "FixtureKnown\r\n50\r\n250\r\n[Joins]\r\n[End]\r\n");
    const QString layout = Run.Path() + QStringLiteral("/one.pel");
    Form->OpenFiles({hex, layout});
    EXPECT_TRUE(Dialogs.Messages.empty());
    EXPECT_EQ(Form->ProgramPath, hex);
    EXPECT_EQ(Form->Sim->Devices().size(), 1u);
    EXPECT_EQ(Form->frmSource->windowTitle(), "Source - led_chaser.asm") << "the example's source";

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(FixtureDir + QStringLiteral("/source_debug.hex"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form.get(), &drop);
    ProcessEvents();
    EXPECT_EQ(Form->ProgramPath, FixtureDir + QStringLiteral("/source_debug.hex"));
    EXPECT_EQ(Form->Sim->Devices().size(), 1u) << "a program keeps the layout";

    // A copy that changes on disk.
    Run.WriteFile(QStringLiteral("copy.hex"), QByteArray());
    QFile::remove(Run.Path() + QStringLiteral("/copy.hex"));
    ASSERT_TRUE(QFile::copy(FixtureDir + QStringLiteral("/source_debug.hex"),
                            Run.Path() + QStringLiteral("/copy.hex")));
    ASSERT_TRUE(Form->OpenProgramFile(Run.Path() + QStringLiteral("/copy.hex")));
    EXPECT_TRUE(Form->StatusNote->text().isEmpty());
    {
        QFile file(Run.Path() + QStringLiteral("/copy.hex"));
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("\n");
    }
    for (int wait = 0; wait < 100 && Form->StatusNote->text().isEmpty(); ++wait) {
        QTest::qWait(20);
    }
    EXPECT_EQ(Form->StatusNote->text(), "copy.hex changed on disk: File > Reload Program (Ctrl+R)");
    EXPECT_TRUE(Dialogs.Messages.empty()) << "no box";
}

} // namespace
