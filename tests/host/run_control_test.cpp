// Run control decisions as full tables: the run commands enabled in each run state and after
// each command, the batch and status texts per clock setting, and the speed reading.
#include "run_control.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>

namespace {

using velostra::TRunCommand;
using velostra::TRunControls;

// "SsPHR": Start, Step, Pause, Halt, Reset, each 1 for enabled.
TRunControls Controls(const char* bits)
{
    return TRunControls{bits[0] == '1', bits[1] == '1', bits[2] == '1', bits[3] == '1',
                        bits[4] == '1'};
}

std::string Bits(const TRunControls& c)
{
    std::string bits;
    for (const bool on : {c.Start, c.Step, c.Pause, c.Halt, c.Reset}) {
        bits += on ? '1' : '0';
    }
    return bits;
}

TRunControls Apply(std::initializer_list<TRunCommand> commands)
{
    TRunControls controls; // start-up: nothing enabled
    for (const TRunCommand command : commands) {
        controls = velostra::ControlsAfter(command, controls);
    }
    return controls;
}

TEST(RunControlTest, EachRunStateEnablesItsCommands)
{
    using C = TRunCommand;
    struct Case {
        const char* name;
        std::initializer_list<TRunCommand> path;
        const char* enabled; // Start, Step, Pause, Halt, Reset
    };
    const Case cases[] = {
        {"No program", {}, "00000"},
        {"Ready, never started: Halt stays off", {C::Load}, "11000"},
        {"Ready after a run: Halt stays on", {C::Load, C::Start, C::Load}, "11010"},
        {"Running", {C::Load, C::Start}, "10111"},
        {"Paused", {C::Load, C::Start, C::Pause}, "11111"},
        {"Halted", {C::Load, C::Start, C::Halt}, "11010"},
        {"Started again after Halt", {C::Load, C::Start, C::Halt, C::Start}, "10111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Bits(Apply(c.path)), c.enabled);
    }
}

TEST(RunControlTest, EveryEnabledCommandInEveryStateLeadsToTheTableState)
{
    using C = TRunCommand;
    const std::map<std::string, const char*> states = {
        {"NoProgram", "00000"}, {"Ready", "11000"},  {"ReadyAfterRun", "11010"},
        {"Running", "10111"},   {"Paused", "11111"}, {"Halted", "11010"}};
    struct Case {
        const char* from;
        TRunCommand command;
        const char* to;
    };
    const Case cases[] = {
        {"NoProgram", C::Load, "Ready"},
        {"Ready", C::Load, "Ready"},
        {"Ready", C::Start, "Running"},
        {"Ready", C::Step, "Ready"},
        {"ReadyAfterRun", C::Load, "ReadyAfterRun"},
        {"ReadyAfterRun", C::Start, "Running"},
        {"ReadyAfterRun", C::Step, "ReadyAfterRun"},
        {"ReadyAfterRun", C::Halt, "Halted"},
        {"Running", C::Load, "ReadyAfterRun"},
        {"Running", C::Start, "Running"},
        {"Running", C::Pause, "Paused"},
        {"Running", C::Halt, "Halted"},
        {"Running", C::Reset, "Running"},
        {"Paused", C::Load, "ReadyAfterRun"},
        {"Paused", C::Start, "Running"},
        {"Paused", C::Step, "Paused"},
        {"Paused", C::Pause, "Paused"},
        {"Paused", C::Halt, "Halted"},
        {"Paused", C::Reset, "Paused"},
        {"Halted", C::Load, "Halted"},
        {"Halted", C::Start, "Running"},
        {"Halted", C::Step, "Halted"},
        {"Halted", C::Halt, "Halted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to + " (command " +
                     std::to_string(static_cast<int>(c.command)) + ")");
        EXPECT_EQ(Bits(velostra::ControlsAfter(c.command, Controls(states.at(c.from)))),
                  states.at(c.to));
    }
}

TEST(RunControlTest, BatchAndStatusTextsPerClockSetting)
{
    struct Case {
        const char* name;
        double clockFactor;
        int batch;
        const char* clockText;
        const char* instructionsText;
    };
    const Case cases[] = {
        {"10MHz", 2.5, 125000, "Clock MHz: 10", "Instructions/sec: 2500000"},
        {"4MHz", 1.0, 50000, "Clock MHz: 4", "Instructions/sec: 1000000"},
        {"0.4MHz", 0.1, 5000, "Clock MHz: 0.4", "Instructions/sec: 100000"},
        {"0.04MHz", 0.01, 500, "Clock MHz: 0.04", "Instructions/sec: 10000"},
        {"0.004MHz", 0.001, 50, "Clock MHz: 0.004", "Instructions/sec: 1000"},
        {"0.0004MHz", 0.0001, 5, "Clock MHz: 0.0004", "Instructions/sec: 100"},
        {"below one instruction still runs one", 0.000001, 1, "Clock MHz: 8e-05",
         "Instructions/sec: 20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int batch = velostra::BatchSize(c.clockFactor);
        EXPECT_EQ(batch, c.batch);
        EXPECT_EQ(velostra::ClockText(velostra::NominalClockMHz(batch, velostra::TickPeriodMs)),
                  c.clockText);
        EXPECT_EQ(velostra::InstructionsText(
                      velostra::NominalInstructionsPerSec(batch, velostra::TickPeriodMs)),
                  c.instructionsText);
    }
}

TEST(RunControlTest, SpeedReadingAndSlowNote)
{
    const std::string slow = "  (Slow Emulation, try lower clock speed)";
    struct Case {
        const char* name;
        int count;
        int lastCount;
        int instructionsPerSec;
        std::string text;
    };
    const Case cases[] = {
        {"stopped", 5000, 5000, 1000000, "Emulation Speed: 0%"},
        {"never ticked", 300, 0, 0, "Emulation Speed: 0%"},
        {"below 1% truncates to 0", 9999, 0, 1000000, "Emulation Speed: 0%"},
        {"1%", 10000, 0, 1000000, "Emulation Speed: 1%" + slow},
        {"95% exactly", 950000, 0, 1000000, "Emulation Speed: 95%" + slow},
        {"95% at 100/s", 195, 100, 100, "Emulation Speed: 95%" + slow},
        {"just under 96%", 959999, 0, 1000000, "Emulation Speed: 95%" + slow},
        {"96%", 960000, 0, 1000000, "Emulation Speed: 96%"},
        {"100%", 2500000, 0, 2500000, "Emulation Speed: 100%"},
        {"above nominal", 1200, 0, 1000, "Emulation Speed: 120%"},
        {"count wrapped past INT_MAX", INT_MIN + 499999, INT_MAX - 500000, 1000000,
         "Emulation Speed: 100%"},
        {"count went back (new program)", 100, 3000000, 1000000, "Emulation Speed: 0%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            velostra::SpeedText(velostra::SpeedPercent(c.count, c.lastCount, c.instructionsPerSec)),
            c.text);
    }
}

} // namespace
