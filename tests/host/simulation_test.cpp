// The engine driven without a window: its run loop, its observers and its layout operations.
#include "logging_device.h"
#include "pic_emu.h"
#include "simulation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using velostra::TRunObserver;
using velostra::TSimulation;
using velostra::TStepInterest;

// 000 BSF STATUS,RP0 / 001 CLRF TRISA (RB stays input) / 002 BCF STATUS,RP0 /
// 003 loop: INCF PORTA,F / 004 MOVF PORTB,W / 005 GOTO loop
const std::vector<std::string> CountA = {"1683", "0185", "1283", "0A85", "0806", "2803"};

// Logs what an observer is told, as "kind@step" entries, with RB0's level on pin changes.
class TLogObserver : public TRunObserver {
public:
    explicit TLogObserver(TStepInterest interest) : Interest(interest) {}
    TStepInterest StepInterest() const override { return Interest; }
    void PinsChanged(long long step, const CPicEmu& emu) override
    {
        Log.push_back("pins@" + std::to_string(step) + " RB0=" + std::to_string(emu.GetPortB() & 1));
    }
    void BeforeStep(long long step, const CPicEmu&) override { ++Before; LastBefore = step; }
    void StepExecuted(long long step, const CPicEmu&) override { ++After; LastAfter = step; }
    void BatchEnded(long long step, const CPicEmu&) override
    {
        Log.push_back("batch@" + std::to_string(step));
    }
    void ChipReset(long long step) override { Log.push_back("reset@" + std::to_string(step)); }

    TStepInterest Interest;
    std::vector<std::string> Log;
    long long Before = 0;
    long long After = 0;
    long long LastBefore = -1;
    long long LastAfter = -1;
};

bool Contains(const std::vector<std::string>& log, const std::string& entry)
{
    return std::find(log.begin(), log.end(), entry) != log.end();
}

TEST(SimulationTest, AOneStepInputPulseIsSeenAtItsStepBoundary)
{
    // A device input that goes 1 and back to 0 between two steps (two quick clicks) is applied
    // one change per step; the port check after the first step already drives RB0 back to the
    // device's level, so only the step boundary before it ever held the 1.
    TSimulation sim(nullptr);
    sim.LoadProgram(CountA);
    std::string calls;
    auto* device = static_cast<TLoggingDevice*>(
        sim.AdoptDevice(std::make_unique<TLoggingDevice>("switch", calls)));
    ASSERT_TRUE(sim.AddJoin(5, device, 0)); // RB0, an input after reset
    TLogObserver observer(TStepInterest::None);
    sim.AddObserver(&observer);

    sim.SampleDeviceInput(device);
    device->Inputs[0] = 1;
    sim.SampleDeviceInput(device);
    device->Inputs[0] = 0;
    sim.SampleDeviceInput(device);
    ASSERT_TRUE(sim.HasPendingInput());

    sim.RunBatch(4, -1);
    EXPECT_TRUE(Contains(observer.Log, "pins@0 RB0=1"));
    EXPECT_TRUE(Contains(observer.Log, "pins@1 RB0=0"));
    EXPECT_EQ(sim.Emu->GetPortB() & 1, 0);
    sim.RemoveObserver(&observer);
}

TEST(SimulationTest, ObserversSeeTheStepsTheyAskForAndTheRunStaysTheSame)
{
    struct Case {
        const char* name;
        TStepInterest interest;
        bool beforeEveryStep;
    };
    const Case cases[] = {{"ports only", TStepInterest::None, false},
                          {"vector writes", TStepInterest::VectorWrites, false},
                          {"every step", TStepInterest::EveryStep, true}};
    TSimulation plain(nullptr);
    plain.LoadProgram(CountA);
    plain.Advance(1000, -1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSimulation sim(nullptr);
        sim.LoadProgram(CountA);
        sim.SetClockFactor(0.004); // 200 steps a batch
        TLogObserver observer(c.interest);
        sim.AddObserver(&observer);
        EXPECT_FALSE(sim.Advance(1000, -1));
        EXPECT_EQ(sim.StepCount(), 1000);
        EXPECT_EQ(sim.Emu->GetPortA(), plain.Emu->GetPortA());
        EXPECT_EQ(sim.Emu->GetW(), plain.Emu->GetW());
        EXPECT_EQ(sim.Emu->GetPC(), plain.Emu->GetPC());
        // Batch ends at every 200 steps, counted from the first step.
        for (const char* batch : {"batch@200", "batch@400", "batch@1000"}) {
            EXPECT_TRUE(Contains(observer.Log, batch)) << batch;
        }
        // PORTA counts on every fourth... every third step of the loop: a pin change each time.
        EXPECT_TRUE(Contains(observer.Log, "pins@4 RB0=0"));
        EXPECT_EQ(observer.Before, c.beforeEveryStep ? 1000 : 0);
        if (c.interest == TStepInterest::EveryStep) {
            EXPECT_EQ(observer.After, 1000);
            EXPECT_EQ(observer.LastBefore, 999);
        }
        if (c.interest != TStepInterest::None) {
            EXPECT_EQ(observer.LastAfter, 1000);
        }
        sim.RemoveObserver(&observer);
    }
}

TEST(SimulationTest, RunsStopOnTheStopAddressBeforeItsInstruction)
{
    TSimulation sim(nullptr);
    sim.LoadProgram(CountA);
    const velostra::TBatchResult result = sim.RunBatch(100, 4);
    EXPECT_TRUE(result.AtBreakpoint);
    EXPECT_EQ(result.Executed, 4);
    EXPECT_EQ(sim.Emu->GetPC(), 4);
    // The run starting on it passes over it.
    EXPECT_EQ(sim.RunBatch(100, 4).Executed, 3);
    EXPECT_TRUE(sim.Advance(100, 5));
    EXPECT_EQ(sim.Emu->GetPC(), 5);
}

// Stops the run at the first step boundary where PORTA reaches a value.
class TStopAtPortA : public TRunObserver {
public:
    TStopAtPortA(TSimulation& sim, int value, TStepInterest interest)
        : Sim(sim), Value(value), Interest(interest)
    {
    }
    TStepInterest StepInterest() const override { return Interest; }
    void PinsChanged(long long, const CPicEmu& emu) override
    {
        if (emu.GetPortA() == Value) {
            Sim.RequestStop();
        }
    }
    TSimulation& Sim;
    int Value;
    TStepInterest Interest;
};

TEST(SimulationTest, AnObserverEndsTheRunAtTheStepBoundaryItAsksFor)
{
    for (const TStepInterest interest : {TStepInterest::None, TStepInterest::EveryStep}) {
        TSimulation sim(nullptr);
        sim.LoadProgram(CountA);
        TStopAtPortA stopper(sim, 3, interest);
        sim.AddObserver(&stopper);
        // PORTA counts at steps 4, 7, 10: the run ends right after step 10.
        EXPECT_TRUE(sim.Advance(1000, -1));
        EXPECT_EQ(sim.StepCount(), 10);
        EXPECT_EQ(sim.Emu->GetPortA(), 3);
        // The next run goes on from there.
        const velostra::TBatchResult next = sim.RunBatch(5, -1);
        EXPECT_EQ(next.Executed, 5);
        EXPECT_FALSE(next.StopRequested);
        sim.RemoveObserver(&stopper);
    }
}

TEST(SimulationTest, JoinsAreCheckedWhenMadeAndGoWithTheirDevice)
{
    TSimulation sim(nullptr);
    sim.LoadProgram(CountA);
    std::string calls;
    TPlugin* two = sim.AdoptDevice(std::make_unique<TLoggingDevice>("two", calls, 2));
    TPlugin* other = sim.AdoptDevice(std::make_unique<TLoggingDevice>("other", calls));
    TLoggingDevice stray("stray", calls);
    struct Case {
        const char* name;
        int chipPin;
        TPlugin* device;
        int pin;
        bool accepted;
    };
    const Case cases[] = {{"RA0 to pin 1", 0, two, 1, true},   {"RB7 to pin 0", 12, other, 0, true},
                          {"chip pin 13", 13, two, 0, false},  {"chip pin -1", -1, two, 0, false},
                          {"device pin 2", 0, two, 2, false},  {"device pin -1", 0, two, -1, false},
                          {"device not placed", 0, &stray, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sim.AddJoin(c.chipPin, c.device, c.pin), c.accepted);
    }
    ASSERT_EQ(sim.Joins().size(), 2u);

    // Deleting a device takes its joins: propagation never calls it again.
    sim.DeleteDevice(two);
    ASSERT_EQ(sim.Joins().size(), 1u);
    EXPECT_EQ(sim.Joins()[0].Plugin, other);
    calls.clear();
    sim.UpdateDevices();
    EXPECT_EQ(calls, "other.GetPin(0)=0 other.Update "); // RB7 is an input

    sim.RemoveJoin(0);
    calls.clear();
    sim.UpdateDevices();
    EXPECT_EQ(calls, "other.Update ");
}

TEST(SimulationTest, ResetAndPokeReachObservers)
{
    TSimulation sim(nullptr);
    sim.LoadProgram(CountA);
    TLogObserver observer(TStepInterest::None);
    sim.AddObserver(&observer);
    sim.Advance(10, -1);
    sim.Poke(5, 1);
    EXPECT_TRUE(Contains(observer.Log, "pins@10 RB0=1"));
    sim.ResetChip();
    EXPECT_TRUE(Contains(observer.Log, "reset@10"));
    EXPECT_EQ(sim.Emu->GetPC(), 0);
    sim.RemoveObserver(&observer);
}

} // namespace
