// Step Over, Step Out and Run to Cursor as temporary stops on the engine: nested calls, a
// recursion that fills the ring stack, and the breakpoint still stopping first.
#include "pic_emu.h"
#include "run_until.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using velostra::TRunUntil;
using velostra::TSimulation;
using TGoal = velostra::TRunUntil::TGoal;

// 000 CALL 003 / 001 NOP / 002 GOTO 002 / 003 CALL 006 / 004 RETURN / 005 NOP / 006 NOP /
// 007 RETURN
const std::vector<std::string> Nested = {"2003", "0000", "2802", "2006",
                                         "0008", "0000", "0000", "0008"};
// 000 MOVLW 8 / 001 MOVWF 20 / 002 CALL 004 / 003 GOTO 003 / 004 DECFSZ 20,F / 005 CALL 004 /
// 006 RETURN: eight nested calls, the ring stack's full depth, then eight returns.
const std::vector<std::string> Recursion = {"3008", "00A0", "2004", "2803",
                                            "0BA0", "2004", "0008"};

struct RunCase {
    const char* name;
    const std::vector<std::string>* program;
    int stepsFirst; // single steps before the command
    TGoal goal;
    int address;
    int breakpoint;
    int pcAfter;
    int depthAfter;
};

TEST(RunUntilTest, TemporaryStopsEndTheRunWhereTheCommandSays)
{
    const RunCase cases[] = {
        {"step over a call that calls again", &Nested, 0, TGoal::ReturnTo, 1, -1, 0x001, 0},
        {"step out of the inner routine", &Nested, 2, TGoal::LeaveRoutine, -1, -1, 0x004, -1},
        {"step out of the outer routine", &Nested, 1, TGoal::LeaveRoutine, -1, -1, 0x001, -1},
        {"run to an address", &Nested, 0, TGoal::Address, 0x007, -1, 0x007, 2},
        {"the breakpoint comes first", &Nested, 0, TGoal::ReturnTo, 1, 0x006, 0x006, 2},
        {"step over a recursion eight deep", &Recursion, 2, TGoal::ReturnTo, 3, -1, 0x003, 0},
        {"step out past seven more calls", &Recursion, 3, TGoal::LeaveRoutine, -1, -1, 0x003, -1},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSimulation sim(nullptr);
        sim.LoadProgram(*c.program);
        for (int step = 0; step < c.stepsFirst; ++step) {
            sim.Step();
        }
        TRunUntil until(sim, c.goal, c.address);
        const bool stopped = sim.Advance(10000, c.breakpoint);
        EXPECT_TRUE(stopped);
        EXPECT_EQ(sim.Emu->GetPC(), c.pcAfter);
        EXPECT_EQ(until.Depth(), c.depthAfter);
        EXPECT_EQ(until.Reached(), c.breakpoint < 0);
    }
}

TEST(RunUntilTest, StepOverTargetsOnlyACall)
{
    TSimulation sim(nullptr);
    sim.LoadProgram(Nested);
    EXPECT_EQ(velostra::StepOverTarget(*sim.Emu, Nested), 1);
    sim.Step(); // into 003, a CALL too
    EXPECT_EQ(velostra::StepOverTarget(*sim.Emu, Nested), 4);
    sim.Step(); // 006, a NOP
    EXPECT_EQ(velostra::StepOverTarget(*sim.Emu, Nested), -1);
}

} // namespace
