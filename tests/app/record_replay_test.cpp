// Emulation > Record Scenario... on three examples: a session of real mouse events on the device
// panels, ticks, steps and resets is recorded and saved, then replayed from a fresh chip and
// circuit, in this process (every pin change at the same step) and by velostra-run (every pin
// and register the same). Also the commands around it: no program, a cancelled save, a circuit
// changed while recording, and a hand-edited file's line-numbered error.
#include "bundled_form.h"
#include "circuit_run.h"
#include "pic_emu.h"
#include "run_process.h"
#include "scenario.h"

#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <sstream>

namespace {

const QString RunExe = QStringLiteral(VELOSTRA_RUN_DIR "/velostra-run");

// Logs every pin change with its step counted from `origin`.
class TPinLog : public velostra::TRunObserver {
public:
    explicit TPinLog(long long origin) : Origin(origin) {}
    void PinsChanged(long long step, const CPicEmu& emu) override
    {
        std::ostringstream line;
        line << step - Origin << ':' << std::hex << int{emu.GetPortA()} << '/'
             << int{emu.GetPortB()} << '/' << int{emu.GetTrisA()} << '/' << int{emu.GetTrisB()}
             << ' ';
        Log += line.str();
    }
    long long Origin;
    std::string Log;
};

// One thing the user does while recording.
struct TAction {
    enum TKind { Tick, Click, Press, Release, Step, Reset, Pause, Resume } Kind;
    int Device = 0;
    int X = 0;
    int Y = 0;
};

struct TSession {
    const char* Example;
    int ClockSpeed; // index of the clock menu
    std::vector<TAction> Actions;
    bool Silicon = false; // the silicon chip model
};

// The registers a replay must end with: every file register of both banks the chip has, W and
// the PC, as expect-register steps.
std::string AllRegisterExpectations(const CPicEmu& emu)
{
    std::vector<int> addresses = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x08,
                                  0x09, 0x0A, 0x0B, 0x81, 0x85, 0x86, 0x88};
    for (int address = 0x0C; address <= 0x4F; ++address) {
        addresses.push_back(address);
    }
    std::string text;
    for (const int address : addresses) {
        text += "  - expect-register: {address: " + std::to_string(address) +
                ", value: " + std::to_string(emu.GetFileRegister(address)) + "}\n";
    }
    text += "  - expect-register: {address: w, value: " + std::to_string(emu.GetW()) + "}\n";
    text += "  - expect-register: {address: pc, value: " + std::to_string(emu.GetPC()) + "}\n";
    return text;
}

class RecordReplayTest : public BundledFormTest {
protected:
    // Plays a session with the recorder on and saves it; returns the file.
    QString RecordSession(const TSession& session)
    {
        OpenExample(session.Example);
        const std::array<QAction*, 6> clockItems = {Form->N2501, Form->N1001, Form->N501,
                                                    Form->N11,   Form->N011,  Form->N0011};
        clockItems[static_cast<std::size_t>(session.ClockSpeed)]->trigger();
        if (session.Silicon) {
            Form->ModelSilicon1->trigger(); // taken up by the recording's reset
        }
        ProcessEvents();
        Form->RecordScenario1->trigger();
        ProcessEvents();
        EXPECT_TRUE(Form->RecordScenario1->isChecked());
        Log = std::make_unique<TPinLog>(Form->Sim->StepCount());
        Form->Sim->AddObserver(Log.get());
        Form->btnStartClick();
        for (const TAction& action : session.Actions) {
            switch (action.Kind) {
            case TAction::Tick:
                Form->EmuTick();
                break;
            case TAction::Click:
                Click(action.Device, action.X, action.Y);
                break;
            case TAction::Press:
                SendMouse(action.Device, action.X, action.Y, QEvent::MouseButtonPress);
                break;
            case TAction::Release:
                SendMouse(action.Device, action.X, action.Y, QEvent::MouseButtonRelease);
                break;
            case TAction::Step:
                Form->btnStepClick();
                break;
            case TAction::Reset:
                Form->btnResetClick();
                break;
            case TAction::Pause:
                Form->btnPauseClick();
                break;
            case TAction::Resume:
                Form->btnStartClick();
                break;
            }
        }
        Form->btnPauseClick();
        Form->Sim->RemoveObserver(Log.get());
        const QString file = Temp.filePath(QString::fromLatin1(session.Example) +
                                           (session.Silicon ? "-silicon.yaml" : ".yaml"));
        Dialogs.SaveAnswers.push_back(file);
        Form->RecordScenario1->trigger();
        ProcessEvents();
        EXPECT_FALSE(Form->RecordScenario1->isChecked());
        EXPECT_TRUE(Dialogs.Messages.empty()) << Dialogs.Messages.front().Text.toStdString();
        return file;
    }

    static std::string ReadText(const QString& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll().toStdString();
    }
    static void WriteText(const QString& path, const std::string& text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
    }

    // Replays `text` on a fresh chip and circuit in this process; returns the pin log, and
    // whether every check passed in `passed`.
    std::string ReplayHere(const char* example, const std::string& text, bool* passed = nullptr)
    {
        velostra::TScenario scenario;
        velostra::TScenarioError error;
        EXPECT_TRUE(velostra::ReadScenario(text, scenario, error)) << error.Message;
        velostra::TRunInputs inputs;
        inputs.ProgramWords = Form->ProgramWords;
        EXPECT_EQ(velostra::LoadCircuitParts(inputs, QStringLiteral(VELOSTRA_RUN_DIR),
                                             [](const std::string&) {}),
                  "");
        inputs.LayoutText = ReadText(QStringLiteral("Layouts/%1.pel").arg(example));
        inputs.HasLayout = true;
        inputs.Model =
            scenario.Model == 1 ? velostra::TChipModel::Silicon : velostra::TChipModel::Simple;
        const std::unique_ptr<QWidget> parent = velostra::MakeLayoutParent();
        const std::unique_ptr<velostra::TSimulation> sim =
            velostra::MakeSimulation(inputs, parent.get(), nullptr);
        velostra::TCircuitRun run(*sim, scenario.ClockSpeed);
        TPinLog log(sim->StepCount());
        sim->AddObserver(&log);
        const velostra::TScenarioOutcome outcome = velostra::PlayScenario(
            run, scenario, "recorded.yaml", [](const std::string&) { return std::string(); });
        if (passed != nullptr) {
            *passed = outcome.Passed;
        } else {
            EXPECT_TRUE(outcome.Passed) << outcome.Failure;
        }
        sim->RemoveObserver(&log);
        return log.Log;
    }

    QTemporaryDir Temp;
    std::unique_ptr<TPinLog> Log;
};

const TSession Sessions[] = {
    {"button_counter",
     1, // 4 MHz
     {{TAction::Tick},
      {TAction::Click, 0, 12, 12}, // a click shorter than a tick
      {TAction::Tick},
      {TAction::Click, 0, 12, 12}, // two clicks between two ticks
      {TAction::Click, 0, 12, 12},
      {TAction::Tick},
      {TAction::Press, 0, 12, 12}, // held over two ticks
      {TAction::Tick},
      {TAction::Tick},
      {TAction::Release, 0, 12, 12},
      {TAction::Tick},
      {TAction::Pause},
      {TAction::Click, 0, 12, 12}, // while paused, then stepped in
      {TAction::Step},
      {TAction::Step},
      {TAction::Resume},
      {TAction::Tick},
      {TAction::Tick}}},
    {"hex_switch_display",
     1,
     {{TAction::Tick},
      {TAction::Click, 0, 50, 4}, // up
      {TAction::Click, 0, 50, 4},
      {TAction::Tick},
      {TAction::Click, 0, 50, 4},
      {TAction::Tick},
      {TAction::Reset},
      {TAction::Click, 0, 50, 15}, // down
      {TAction::Tick},
      {TAction::Tick}}},
    {"switch_to_led",
     0, // 10 MHz
     {{TAction::Tick},
      {TAction::Click, 0, 12, 12},
      {TAction::Tick},
      {TAction::Click, 2, 12, 12},
      {TAction::Click, 3, 12, 12},
      {TAction::Tick},
      {TAction::Click, 0, 12, 12},
      {TAction::Tick},
      {TAction::Tick}}},
    {"button_counter",
     0,
     {{TAction::Tick},
      {TAction::Click, 0, 12, 12},
      {TAction::Tick},
      {TAction::Press, 0, 12, 12},
      {TAction::Tick},
      {TAction::Release, 0, 12, 12},
      {TAction::Step},
      {TAction::Tick}},
     true},
};

TEST_F(RecordReplayTest, ARecordedSessionReplaysToTheSamePinsAtTheSameStepsAndRegisters)
{
    for (const TSession& session : Sessions) {
        SCOPED_TRACE(std::string(session.Example) + (session.Silicon ? ", silicon" : ""));
        NewForm();
        const QString file = RecordSession(session);
        std::string text = ReadText(file);
        ASSERT_NE(text.find("reaches the chip"), std::string::npos) << text;
        EXPECT_EQ(text.find("model: silicon") != std::string::npos, session.Silicon);

        // The inputs reached the chip: the program saw them.
        const std::string replayed = ReplayHere(session.Example, text);
        EXPECT_EQ(replayed, Log->Log);
        EXPECT_NE(Log->Log.find(' '), Log->Log.rfind(' '));

        // velostra-run ends with every register as the window did.
        text += AllRegisterExpectations(*Form->Sim->Emu);
        WriteText(file, text);
        const RunOutput run = RunVelostraRun(
            RunExe,
            {QStringLiteral("Hex Files/%1.hex").arg(session.Example), QStringLiteral("--layout"),
             QStringLiteral("Layouts/%1.pel").arg(session.Example), QStringLiteral("--scenario"),
             file},
            QStringLiteral(VELOSTRA_RUN_DIR));
        EXPECT_EQ(run.ExitCode, 0) << run.Out.toStdString() << run.Err.toStdString() << text;
        EXPECT_TRUE(run.Out.startsWith(QStringLiteral("PASS"))) << run.Out.toStdString();
    }
}

TEST_F(RecordReplayTest, AReplayOneStepOffFails)
{
    const QString file = RecordSession(Sessions[0]);
    const std::string text = ReadText(file);
    // Every input a step later: the run before the first one grows by one step.
    const std::size_t first = text.find("  - run: ");
    ASSERT_NE(first, std::string::npos);
    const std::size_t end = text.find(" step", first + 9);
    const long long steps = std::stoll(text.substr(first + 9, end - first - 9));
    std::string shifted = text;
    shifted.replace(first + 9, end - first - 9, std::to_string(steps + 1));
    EXPECT_EQ(ReplayHere(Sessions[0].Example, text), Log->Log);
    bool passed = false;
    EXPECT_NE(ReplayHere(Sessions[0].Example, shifted, &passed), Log->Log);
}

TEST_F(RecordReplayTest, AHandEditedRecordingIsRefusedWithItsFileAndLine)
{
    const QString file = RecordSession(Sessions[1]);
    std::string text = ReadText(file);
    // The first press moved off the switch's panel.
    const std::size_t press = text.find("press: {device: 0, x: 50");
    ASSERT_NE(press, std::string::npos);
    const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + press, '\n'));
    text.replace(press, std::string("press: {device: 0, x: 50").size(),
                 "press: {device: 0, x: 5000");
    WriteText(file, text);
    const RunOutput run = RunVelostraRun(
        RunExe,
        {QStringLiteral("Hex Files/hex_switch_display.hex"), QStringLiteral("--layout"),
         QStringLiteral("Layouts/hex_switch_display.pel"), QStringLiteral("--scenario"), file},
        QStringLiteral(VELOSTRA_RUN_DIR));
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(run.Err.contains(
        QStringLiteral("%1:%2: press at (5000, 4) is outside device 0").arg(file).arg(line)))
        << run.Err.toStdString();
}

TEST_F(RecordReplayTest, TheRecorderAsksForAProgramKeepsRecordingOnCancelAndRefusesAChangedCircuit)
{
    Form->RecordScenario1->trigger();
    ProcessEvents();
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_TRUE(Dialogs.Messages[0].Text.startsWith(QStringLiteral("Open a program first")));
    EXPECT_FALSE(Form->RecordScenario1->isChecked());

    Dialogs.Messages.clear();
    OpenExample("button_counter");
    Form->RecordScenario1->trigger();
    ProcessEvents();
    EXPECT_TRUE(Form->RecordScenario1->isChecked());
    EXPECT_FALSE(Form->N2501->isEnabled()); // one clock a scenario
    Form->RecordScenario1->trigger();       // the save dialog is cancelled
    ProcessEvents();
    EXPECT_TRUE(Form->RecordScenario1->isChecked());
    EXPECT_EQ(Dialogs.SaveCalls, 1);

    Form->Sim->RemoveJoin(0);
    Dialogs.SaveAnswers.push_back(Temp.filePath(QStringLiteral("changed.yaml")));
    Form->RecordScenario1->trigger();
    ProcessEvents();
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_TRUE(Dialogs.Messages[0].Text.contains(QStringLiteral("changed while recording")));
    EXPECT_FALSE(Form->RecordScenario1->isChecked());
    EXPECT_TRUE(Form->N2501->isEnabled());
    EXPECT_FALSE(QFile::exists(Temp.filePath(QStringLiteral("changed.yaml"))));
}

} // namespace
