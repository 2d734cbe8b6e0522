// The engine's hooks for the logic analyzer and the scenario recorder: TRIS changes reported at
// their exact step without stepping W writes one by one, and device mouse events told once each,
// with the step their level change reached the chip.
#include "pic_emu.h"
#include "simulation.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>

namespace {

using velostra::TStepInterest;

constexpr int Status = 0x03;
constexpr int TrisB = 0x86;
constexpr int Rp0 = 5;
constexpr int RB0 = 5;

constexpr uint16_t Movlw(uint8_t k) { return static_cast<uint16_t>(0x3000 | k); }
constexpr uint16_t Addwf(int f) { return static_cast<uint16_t>(0x0780 | (f & 0x7F)); }
constexpr uint16_t Clrf(int f) { return static_cast<uint16_t>(0x0180 | (f & 0x7F)); }
constexpr uint16_t Bsf(int f, int b) { return static_cast<uint16_t>(0x1400 | b << 7 | (f & 0x7F)); }
constexpr uint16_t Bcf(int f, int b) { return static_cast<uint16_t>(0x1000 | b << 7 | (f & 0x7F)); }
constexpr uint16_t Goto(int address) { return static_cast<uint16_t>(0x2800 | address); }

std::vector<std::string> Words(std::initializer_list<uint16_t> words)
{
    std::vector<std::string> texts;
    for (const uint16_t word : words) {
        char text[8];
        std::snprintf(text, sizeof text, "%04X", word);
        texts.emplace_back(text);
    }
    return texts;
}

// Logs what the engine tells, one entry a call.
class TLogObserver : public velostra::TRunObserver {
public:
    explicit TLogObserver(TStepInterest interest) : Interest(interest) {}
    TStepInterest StepInterest() const override { return Interest; }
    void PinsChanged(long long step, const CPicEmu& emu) override
    {
        if (emu.GetTrisB() != LastTrisB) {
            LastTrisB = emu.GetTrisB();
            TrisSteps.push_back(step);
        }
        Log += "pins " + std::to_string(step) + " RB0=" + std::to_string(emu.GetPortB() & 1) + "; ";
    }
    void StepExecuted(long long, const CPicEmu&) override { ++StepCalls; }
    void DeviceMouse(long long step, const velostra::TDeviceMouse& mouse) override
    {
        Log += "mouse " + std::to_string(step) + " #" + std::to_string(mouse.Id) + " " +
               (mouse.Press ? "press" : "release") + " " + std::to_string(mouse.Device) + "@" +
               std::to_string(mouse.X) + "," + std::to_string(mouse.Y) + " b" +
               std::to_string(static_cast<int>(mouse.Button)) + "; ";
    }
    void DeviceInputReached(long long step, long long inputId) override
    {
        Log += "reached " + std::to_string(step) + " #" + std::to_string(inputId) + "; ";
    }

    TStepInterest Interest;
    std::string Log;
    std::vector<long long> TrisSteps;
    int LastTrisB = 0xFF;
    int StepCalls = 0;
};

// TRISB cleared by the second instruction, then a loop of W writes that never touches a port.
const std::initializer_list<uint16_t> TrisThenWLoop = {
    Bsf(Status, Rp0), Clrf(TrisB), Bcf(Status, Rp0), Movlw(1), Addwf(0x20), Goto(3)};

TEST(EngineHooksTest, TrisWritesReportTrisAtItsStepAndRunWWritesAtFullSpeed)
{
    struct Case {
        const char* name;
        TStepInterest interest;
        long long trisStep; // where PinsChanged first shows TRISB = 0
        int maxStepCalls;   // StepExecuted calls over the run
        int minStepCalls;
        int stop; // the run's stop address, never reached
    };
    constexpr int Batch = 3000;
    const Case cases[] = {
        // Unobserved steps: the TRIS change shows at the batch's end, when the ports are checked.
        {"ports only", TStepInterest::None, Batch, 0, 0, -1},
        {"TRIS writes", TStepInterest::TrisWrites, 2, 20, 1, -1},
        {"TRIS writes, with a breakpoint", TStepInterest::TrisWrites, 2, 20, 1, 0x3FF},
        // W writes are stepped one at a time too: a third of the loop.
        {"W and TRIS writes", TStepInterest::VectorWrites, 2, Batch, Batch / 3, -1},
        {"W and TRIS writes, with a breakpoint", TStepInterest::VectorWrites, 2, Batch, Batch / 3,
         0x3FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        velostra::TSimulation sim(&parent);
        sim.LoadProgram(Words(TrisThenWLoop));
        TLogObserver observer(c.interest);
        sim.AddObserver(&observer);
        EXPECT_FALSE(sim.RunBatch(Batch, c.stop).AtBreakpoint);
        sim.UpdateDevices();
        ASSERT_FALSE(observer.TrisSteps.empty());
        EXPECT_EQ(observer.TrisSteps.front(), c.trisStep);
        EXPECT_LE(observer.StepCalls, c.maxStepCalls);
        EXPECT_GE(observer.StepCalls, c.minStepCalls);
        EXPECT_EQ(sim.StepCount(), Batch);
        sim.RemoveObserver(&observer);
    }
}

TEST(EngineHooksTest, ABreakpointInsideAQuietStretchStopsTheRunBeforeIt)
{
    QWidget parent;
    velostra::TSimulation sim(&parent);
    sim.LoadProgram(Words(TrisThenWLoop));
    TLogObserver observer(TStepInterest::TrisWrites);
    sim.AddObserver(&observer);
    constexpr int AddwfAddress = 4;
    struct Case {
        const char* name;
        long long stepsAfter; // StepCount when the run stops
    };
    // From the start, then resumed from the breakpoint: once round the loop.
    const Case cases[] = {{"the first time there", 4}, {"resumed: once round the loop", 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const velostra::TBatchResult result = sim.RunBatch(1000, AddwfAddress);
        EXPECT_TRUE(result.AtBreakpoint);
        EXPECT_EQ(sim.Emu->GetPC(), AddwfAddress);
        EXPECT_EQ(sim.StepCount(), c.stepsAfter);
    }
    sim.RemoveObserver(&observer);
}

// The silicon model counts two cycles for a GOTO: a batch may end a cycle past its end, and the
// device update that ends it still comes, as the window's tick gives it.
TEST(EngineHooksTest, EveryBatchEndsWithADeviceUpdateWhenAnInstructionCrossesItsEnd)
{
    class TBatchCount : public velostra::TRunObserver {
    public:
        void BatchEnded(long long step, const CPicEmu&) override { Steps.push_back(step); }
        std::vector<long long> Steps;
    };
    QWidget parent;
    velostra::TSimulation sim(&parent);
    sim.LoadProgram(Words({0x0000, Goto(0)})); // NOP, GOTO 0: three cycles a turn
    sim.Emu->SetModel(velostra::TChipModel::Silicon);
    sim.ResetChip();
    TBatchCount batches;
    sim.AddObserver(&batches);
    const long long batch = sim.BatchSize();
    ASSERT_NE(batch % 3, 0);
    sim.Advance(3 * batch, -1);
    ASSERT_EQ(batches.Steps.size(), 3u);
    for (std::size_t i = 0; i < batches.Steps.size(); ++i) {
        EXPECT_GE(batches.Steps[i], static_cast<long long>(i + 1) * batch);
        EXPECT_LE(batches.Steps[i], static_cast<long long>(i + 1) * batch + 1);
    }
    sim.RemoveObserver(&batches);
}

// A panel that drives its pin high while the left button is down on it; its label ignores
// mouse events, so a press on the label reaches the panel as a second event.
class TPressPanel : public QWidget {
public:
    explicit TPressPanel(QWidget* parent) : QWidget(parent) {}
    int Level = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) {
            Level = 1;
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) {
            Level = 0;
        }
    }
};

class TButtonDevice : public TPlugin {
public:
    explicit TButtonDevice(QWidget* parent)
    {
        auto* panel = new TPressPanel(parent);
        Panel = panel;
        Width = 40;
        Height = 40;
        panel->resize(Width, Height);
        Label = new QLabel(QStringLiteral("key"), panel);
        Label->setGeometry(10, 10, 20, 20);
        ControlList = new TList{Label};
        panel->show();
    }
    int GetNumPins() override { return 1; }
    void Update() override {}
    int GetPin(int) override { return static_cast<TPressPanel*>(Panel)->Level; }
    void SetPin(int, int) override {}
    void MoveTo(int x, int y) override
    {
        Left = x;
        Top = y;
        Panel->move(x, y);
    }
    QLabel* Label = nullptr;
};

void Send(QWidget* target, QEvent::Type type, Qt::MouseButton button, QPoint at)
{
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

TEST(EngineHooksTest, DeviceMouseEventsAreToldOnceWithTheStepTheirChangeReachedTheChip)
{
    struct TInput {
        bool OnLabel;
        QEvent::Type Type;
        Qt::MouseButton Button;
        long long RunAfter; // steps run after the event
    };
    struct Case {
        const char* name;
        std::vector<TInput> inputs;
        const char* log;
    };
    const Case cases[] = {
        {"a press on the label reaches the panel too: told once, in panel coordinates",
         {{true, QEvent::MouseButtonPress, Qt::LeftButton, 3},
          {true, QEvent::MouseButtonRelease, Qt::LeftButton, 2}},
         "mouse 0 #1 press 0@12,13 b0; reached 0 #1; pins 0 RB0=1; "
         "mouse 3 #2 release 0@12,13 b0; reached 3 #2; pins 3 RB0=0; "},
        // The press holds RB0 for one step; the propagation after that step's port change
        // already reads the released level, so the release's own change adds no pin change.
        {"a quick click between steps: press and release reach the chip a step apart",
         {{false, QEvent::MouseButtonPress, Qt::LeftButton, 0},
          {false, QEvent::MouseButtonRelease, Qt::LeftButton, 4}},
         "mouse 0 #1 press 0@2,3 b0; mouse 0 #2 release 0@2,3 b0; reached 0 #1; pins 0 RB0=1; "
         "pins 1 RB0=0; reached 1 #2; "},
        {"a double click counts as a press",
         {{false, QEvent::MouseButtonDblClick, Qt::LeftButton, 1},
          {false, QEvent::MouseButtonRelease, Qt::LeftButton, 1}},
         "mouse 0 #1 press 0@2,3 b0; reached 0 #1; pins 0 RB0=1; "
         "mouse 1 #2 release 0@2,3 b0; reached 1 #2; pins 1 RB0=0; "},
        {"a right press that changes no level is told and never reaches the chip",
         {{false, QEvent::MouseButtonPress, Qt::RightButton, 2},
          {false, QEvent::MouseButtonRelease, Qt::RightButton, 2}},
         "mouse 0 #1 press 0@2,3 b1; mouse 2 #2 release 0@2,3 b1; "},
        {"other buttons are not told", {{false, QEvent::MouseButtonPress, Qt::BackButton, 2}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        parent.resize(200, 200);
        parent.show();
        velostra::TSimulation sim(&parent);
        sim.LoadProgram(Words({Goto(0)})); // RB0 stays an input
        auto* device =
            static_cast<TButtonDevice*>(sim.AdoptDevice(std::make_unique<TButtonDevice>(&parent)));
        ASSERT_TRUE(sim.AddJoin(RB0, device, 0));
        TLogObserver observer(TStepInterest::None);
        sim.AddObserver(&observer);
        for (const TInput& input : c.inputs) {
            QWidget* target = input.OnLabel ? static_cast<QWidget*>(device->Label) : device->Panel;
            Send(target, input.Type, input.Button, QPoint(2, 3));
            sim.RunBatch(static_cast<int>(input.RunAfter), -1);
        }
        EXPECT_EQ(observer.Log, c.log);
        sim.RemoveObserver(&observer);
    }
}

} // namespace
