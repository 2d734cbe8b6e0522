// Run against Step: random programs (every kind, interrupts, Timer0 at every prescaler setting,
// EEPROM writes, pin pokes) executed once a Step at a time with the port check after each step,
// and once in runs that stop where that check would find a change, compared field by field.
#include "emu_test_support.h"

#include <array>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace velostra::test {
namespace {

using I = CPicEmuInspector;

// Every field of the chip, as the next steps and the windows see it.
struct TSnapshot {
    std::array<uint8_t, CPicEmu::RegisterFileSize> Regs{};
    std::array<uint8_t, CPicEmu::EepromSize> Eeprom{};
    std::array<int, CPicEmu::StackDepth> Stack{};
    std::array<int, 17> Scalars{};
    bool operator==(const TSnapshot&) const = default;
};

constexpr std::array<const char*, 17> ScalarNames = {
    "PC",        "W",         "StackPtr",     "PrescaleCount", "PrescaleRate",    "GieLatch",
    "EeieLatch", "T0ieLatch", "RbieLatch",    "PsaLatch",      "InteLatch",       "IntedgLatch",
    "PrevRB0",   "PrevPortB", "EeWriteState", "EeWriteCount",  "InstructionCount"};

TSnapshot Snapshot(CPicEmu& emu)
{
    TSnapshot s;
    for (int i = 0; i < CPicEmu::RegisterFileSize; ++i) {
        s.Regs[static_cast<std::size_t>(i)] = emu.GetFileRegister(i);
    }
    for (int i = 0; i < CPicEmu::EepromSize; ++i) {
        s.Eeprom[static_cast<std::size_t>(i)] = emu.GetEepromByte(i);
    }
    for (int i = 0; i < CPicEmu::StackDepth; ++i) {
        s.Stack[static_cast<std::size_t>(i)] = I::StackEntry(emu, i);
    }
    s.Scalars = {emu.GetPC(),
                 emu.GetW(),
                 I::StackPtr(emu),
                 I::PrescaleCount(emu),
                 I::PrescaleRate(emu),
                 I::GieLatch(emu),
                 I::EeieLatch(emu),
                 I::T0ieLatch(emu),
                 I::RbieLatch(emu),
                 I::PsaLatch(emu),
                 I::InteLatch(emu),
                 I::IntedgLatch(emu),
                 I::PrevRB0(emu),
                 I::PrevPortB(emu),
                 I::EeWriteState(emu),
                 I::EeWriteCount(emu),
                 emu.GetInstructionCount()};
    return s;
}

// The differences between two snapshots, one per line.
std::string Differences(const TSnapshot& expected, const TSnapshot& actual)
{
    std::ostringstream out;
    out << std::hex;
    for (std::size_t i = 0; i < expected.Regs.size(); ++i) {
        if (expected.Regs[i] != actual.Regs[i]) {
            out << "Regs[" << i << "] " << +expected.Regs[i] << " != " << +actual.Regs[i] << '\n';
        }
    }
    for (std::size_t i = 0; i < expected.Eeprom.size(); ++i) {
        if (expected.Eeprom[i] != actual.Eeprom[i]) {
            out << "Eeprom[" << i << "] " << +expected.Eeprom[i] << " != " << +actual.Eeprom[i]
                << '\n';
        }
    }
    for (std::size_t i = 0; i < expected.Stack.size(); ++i) {
        if (expected.Stack[i] != actual.Stack[i]) {
            out << "Stack[" << i << "] " << expected.Stack[i] << " != " << actual.Stack[i] << '\n';
        }
    }
    for (std::size_t i = 0; i < expected.Scalars.size(); ++i) {
        if (expected.Scalars[i] != actual.Scalars[i]) {
            out << ScalarNames[i] << ' ' << expected.Scalars[i] << " != " << actual.Scalars[i]
                << '\n';
        }
    }
    return out.str();
}

// The host side of a run, as run control and pin propagation do it: the port check after each
// step and, when it finds a change, a pass that logs the ports and drives the input pins of
// the joined bits with levels from its own generator, so both hosts drive alike.
struct TFakeHost {
    int LastPortA = 0;
    int LastPortB = 0;
    bool Joined = true; // false: no joins, a pass changes nothing
    uint8_t JoinedA = 0x1F;
    uint8_t JoinedB = 0xFF;
    std::mt19937 Levels{7};
    std::ostringstream Log;
    long long Steps = 0;

    void CheckPorts(CPicEmu& emu)
    {
        const int portA = emu.GetPortA();
        const int portB = emu.GetPortB();
        if (portA == LastPortA && portB == LastPortB) {
            return;
        }
        LastPortA = portA;
        LastPortB = portB;
        if (!Joined) {
            return;
        }
        Log << Steps << ':' << portA << ',' << portB << ' ';
        for (int bit = 0; bit < 8; ++bit) {
            const int level = static_cast<int>(Levels() & 1u);
            if ((JoinedA >> bit & emu.GetTrisA() >> bit & 1) != 0) {
                emu.SetPortABit(level, bit);
            }
            if ((JoinedB >> bit & emu.GetTrisB() >> bit & 1) != 0) {
                emu.SetPortBBit(level, bit);
            }
        }
    }
};

struct TBatchOutcome {
    int Executed = 0;
    bool AtBreakpoint = false;
    bool operator==(const TBatchOutcome&) const = default;
};

// The batch one Step at a time.
TBatchOutcome StepBatch(CPicEmu& emu, TFakeHost& host, int batch, int breakpoint)
{
    TBatchOutcome outcome;
    while (outcome.Executed < batch) {
        emu.Step();
        ++host.Steps;
        host.CheckPorts(emu);
        ++outcome.Executed;
        if (emu.GetPC() == breakpoint) {
            outcome.AtBreakpoint = true;
            break;
        }
    }
    return outcome;
}

// The same batch in runs, as the run control's batch does it.
TBatchOutcome RunBatch(CPicEmu& emu, TFakeHost& host, int batch, int breakpoint)
{
    TBatchOutcome outcome;
    while (outcome.Executed < batch) {
        const int left = batch - outcome.Executed;
        const int ran = host.Joined ? emu.Run(left, breakpoint, host.LastPortA, host.LastPortB)
                                    : emu.Run(left, breakpoint);
        EXPECT_GE(ran, 1);
        EXPECT_LE(ran, left);
        outcome.Executed += ran;
        host.Steps += ran;
        host.CheckPorts(emu);
        if (emu.GetPC() == breakpoint) {
            outcome.AtBreakpoint = true;
            break;
        }
    }
    return outcome;
}

// Random programs that reach every kind and the events the run must not miss.
class TProgramGenerator {
public:
    TProgramGenerator(unsigned seed, int prescaleSetting)
        : Random(seed), PrescaleSetting(prescaleSetting)
    {
    }

    std::vector<uint16_t> Program()
    {
        constexpr int Size = 160;
        std::vector<uint16_t> words;
        words.push_back(Goto(0x10));
        while (words.size() < InterruptVector) {
            words.push_back(RandomWord());
        }
        // The handler: a few random words, usually a flag cleared, then RETFIE.
        for (int i = Below(4); i > 0; --i) {
            words.push_back(RandomWord());
        }
        if (Below(4) != 0) {
            words.push_back(Bcf(Reg::Intcon, Below(3)));
        }
        words.push_back(Retfie());
        while (words.size() < 0x10) {
            words.push_back(RandomWord());
        }
        // Set-up: Timer0's prescaler (PSA = 1 for setting 8), TRIS, then interrupts.
        const int option = PrescaleSetting < 8 ? PrescaleSetting : OptionBit::PSA;
        Append(words,
               {Movlw(option | (Below(2) << 6)), Option(), Bsf(Reg::Status, 5), Movlw(Below(0x100)),
                Movwf(Reg::PortA), Movlw(Below(0x100)), Movwf(Reg::PortB), Bcf(Reg::Status, 5),
                Movlw(0x80 | Below(0x80)), Movwf(Reg::Intcon)});
        while (words.size() < Size) {
            switch (Below(12)) {
            case 0: // an EEPROM write, unlocked as the data sheet says, WR a few steps later
                Append(words, {Movlw(Below(0x100)), Movwf(Reg::EeAdr), Bsf(Reg::Status, 5),
                               Bsf(Reg::EeData, 2), Movlw(EepromUnlock1), Movwf(Reg::EeAdr),
                               Movlw(EepromUnlock2), Movwf(Reg::EeAdr)});
                for (int i = Below(4); i > 0; --i) {
                    words.push_back(Incf(Reg::GeneralFirst + Below(12), Below(2)));
                }
                Append(words, {Bsf(Reg::EeData, 1), Bcf(Reg::Status, 5)});
                break;
            case 1: // interrupts re-enabled
                Append(words, {Movlw(0x80 | Below(0x80)), Movwf(Reg::Intcon)});
                break;
            case 2: // a port written
                Append(words, {Movlw(Below(0x100)), Movwf(Reg::PortA + Below(2))});
                break;
            default:
                words.push_back(RandomWord());
                break;
            }
        }
        words.resize(Size);
        return words;
    }

    int Below(int n) { return static_cast<int>(Random() % static_cast<unsigned>(n)); }

private:
    static void Append(std::vector<uint16_t>& words, std::initializer_list<uint16_t> more)
    {
        words.insert(words.end(), more);
    }

    // Mostly RAM and the ports, with every special register reachable.
    int RandomRegister()
    {
        const int pick = Below(20);
        if (pick < 8) {
            return Reg::GeneralFirst + Below(12);
        }
        if (pick < 12) {
            return Reg::PortA + Below(2);
        }
        if (pick < 14) {
            return Reg::Status;
        }
        if (pick == 19) {
            return 0x50 + Below(0x30); // unimplemented
        }
        return Below(Reg::GeneralFirst); // INDF, TMR0/OPTION, PCL, FSR, 07, EE*, PCLATH, INTCON
    }

    uint16_t RandomWord()
    {
        const int f = RandomRegister();
        const int d = Below(2);
        const int b = Below(8);
        const int k = Below(0x100);
        // Jumps stay in the program, now and then beyond it (erased words up to 0x1FFF).
        const int target = Below(50) == 0 ? 0x3F0 + Below(0x10) : Below(160);
        switch (Below(38)) {
        case 0:
            return Addwf(f, d);
        case 1:
            return Andwf(f, d);
        case 2:
            return Clrf(f);
        case 3:
            return Clrw();
        case 4:
            return Comf(f, d);
        case 5:
            return Decf(f, d);
        case 6:
            return Decfsz(f, d);
        case 7:
            return Incf(f, d);
        case 8:
            return Incfsz(f, d);
        case 9:
            return Iorwf(f, d);
        case 10:
            return Movf(f, d);
        case 11:
            return Movwf(f);
        case 12:
            return Nop();
        case 13:
            return Rlf(f, d);
        case 14:
            return Rrf(f, d);
        case 15:
            return Subwf(f, d);
        case 16:
            return Swapf(f, d);
        case 17:
            return Xorwf(f, d);
        case 18:
            return Bcf(f, b);
        case 19:
            return Bsf(f, b);
        case 20:
            return Btfsc(f, b);
        case 21:
            return Btfss(f, b);
        case 22:
            return Addlw(k);
        case 23:
            return Andlw(k);
        case 24:
            return Call(target);
        case 25:
            return Clrwdt();
        case 26:
            return Goto(target);
        case 27:
            return Iorlw(k);
        case 28:
            return Movlw(k);
        case 29:
            return Retfie();
        case 30:
            return Retlw(k);
        case 31:
            return Return();
        case 32:
            return Sleep();
        case 33:
            return Sublw(k);
        case 34:
            return Xorlw(k);
        case 35:
            return Option();
        case 36:
            return static_cast<uint16_t>(0x0065 + Below(3)); // TRIS: not an instruction
        default:
            return static_cast<uint16_t>(0x3B00 | k); // nor is 3Bxx
        }
    }

    std::mt19937 Random;
    int PrescaleSetting;
};

TEST(FastRunTest, RunsMatchSteppingFieldByFieldAndPropagationByPropagation)
{
    constexpr int Programs = 36; // four per prescaler setting: divisors 2-256 and PSA = 1
    constexpr long long StepsPerProgram = 30000;
    for (int programIndex = 0; programIndex < Programs; ++programIndex) {
        SCOPED_TRACE("program " + std::to_string(programIndex));
        TProgramGenerator generator(1000u + static_cast<unsigned>(programIndex), programIndex % 9);
        const std::vector<uint16_t> program = generator.Program();
        CPicEmu stepped;
        CPicEmu run;
        LoadProgram(stepped, program);
        LoadProgram(run, program);
        TFakeHost steppedHost;
        TFakeHost runHost;
        steppedHost.JoinedA = runHost.JoinedA = static_cast<uint8_t>(generator.Below(0x20));
        steppedHost.JoinedB = runHost.JoinedB = static_cast<uint8_t>(generator.Below(0x100));

        int batches = 0;
        while (steppedHost.Steps < StepsPerProgram) {
            // Batches of every size, a breakpoint now and then, devices joined or not.
            const int batch =
                generator.Below(4) == 0 ? 1 + generator.Below(8) : 1 + generator.Below(3000);
            // Breakpoints in the program and past it, where only erased words run.
            int breakpoint = CPicEmu::NoBreakpoint;
            if (generator.Below(3) == 0) {
                breakpoint =
                    generator.Below(8) == 0 ? 0x3F8 + generator.Below(0x10) : generator.Below(0x40);
            }
            steppedHost.Joined = runHost.Joined = generator.Below(5) != 0;

            const TBatchOutcome expected = StepBatch(stepped, steppedHost, batch, breakpoint);
            const TBatchOutcome actual = RunBatch(run, runHost, batch, breakpoint);
            ++batches;
            ASSERT_EQ(expected, actual) << "batch " << batches << " of " << batch << " steps";
            ASSERT_EQ(steppedHost.Log.str(), runHost.Log.str()) << "batch " << batches;
            const TSnapshot want = Snapshot(stepped);
            const TSnapshot got = Snapshot(run);
            ASSERT_TRUE(want == got)
                << "after step " << steppedHost.Steps << ", batch " << batches << ":\n"
                << Differences(want, got);

            // Between batches: a pin poked, now and then a reset (the EEPROM stays).
            const int pin = generator.Below(13);
            const int level = generator.Below(2);
            for (CPicEmu* emu : {&stepped, &run}) {
                if (pin < 5) {
                    emu->SetPortABit(level, pin);
                } else {
                    emu->SetPortBBit(level, pin - 5);
                }
            }
            if (generator.Below(40) == 0) {
                stepped.Reset();
                run.Reset();
            }
        }
    }
}

// What ends a run early, and what does not.
TEST(FastRunTest, RunStopsAtPortChangesAndTheBreakpoint)
{
    // 000 MOVLW 1 / 001 MOVWF PORTB / 002 MOVWF PORTB / 003 CLRF PORTB / 004 GOTO 0
    const std::vector<uint16_t> program = {Movlw(1), Movwf(Reg::PortB), Movwf(Reg::PortB),
                                           Clrf(Reg::PortB), Goto(0)};
    struct Case {
        const char* name;
        int startPc;
        int startPortB; // W holds the same byte
        int maxSteps;
        int breakpoint;
        bool watch;
        int lastPortB;
        int expectedSteps;
        int expectedPc;
    };
    constexpr int None = CPicEmu::NoBreakpoint;
    const Case cases[] = {
        {"no steps asked", 0, 0, 0, None, false, 0, 0, 0},
        {"to the end without a port check", 0, 0, 12, None, false, 0, 12, 2},
        {"first PORTB change", 0, 0, 100, None, true, 0, 2, 2},
        {"writing the byte last seen is no change", 2, 1, 100, None, true, 1, 2, 4},
        {"a difference already there ends the first step", 1, 0, 100, None, true, 7, 1, 2},
        {"breakpoint", 0, 0, 100, 3, false, 0, 3, 3},
        {"breakpoint where the run starts is passed over", 3, 0, 100, 3, false, 0, 5, 3},
        {"breakpoint outside program memory never reached", 0, 0, 50, 0x500, false, 0, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPicEmu emu;
        LoadProgram(emu, program);
        I::PC(emu) = c.startPc;
        I::W(emu) = static_cast<uint8_t>(c.startPortB);
        I::Reg(emu, Reg::PortB) = static_cast<uint8_t>(c.startPortB);
        const int steps = c.watch ? emu.Run(c.maxSteps, c.breakpoint, 0, c.lastPortB)
                                  : emu.Run(c.maxSteps, c.breakpoint);
        EXPECT_EQ(steps, c.expectedSteps);
        EXPECT_EQ(emu.GetPC(), c.expectedPc);
        EXPECT_EQ(emu.GetInstructionCount(), c.expectedSteps);
    }
}

} // namespace
} // namespace velostra::test
