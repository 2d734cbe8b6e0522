// Fuzz target: the core running any program under a stream of pin pokes. One emulator takes
// single Steps, checking after each that the PC stays within 13 bits and the stack pointer in
// its 8-entry ring; a second runs the same input through Run (plain, with a breakpoint, or
// with the port watch) and must end in exactly the same state. Index checks on every register
// and table access come from the build's _GLIBCXX_ASSERTIONS.
//
// Input: byte 0 selects the Run form and the poke count; then per poke 3 bytes (steps before
// it, pin 0-12 as RA0-RA4 / RB0-RB7, level); then the program, 2 bytes a word, little-endian,
// masked to 14 bits; words past those given run as erased words (3FFF).
#include "hex_file.h"
#include "pic_emu.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

struct CPicEmuInspector {
    static int StackPtr(const CPicEmu& emu) { return emu.StackPtr; }
    static int StackEntry(const CPicEmu& emu, int index)
    {
        return emu.Stack.at(static_cast<std::size_t>(index));
    }
};

namespace {

constexpr int ProgramCounterLimit = 1 << 13;
constexpr int MaxTotalSteps = 4096;
constexpr int FinalSteps = 200;
constexpr int PortAPins = 5;
constexpr int ChipPins = 13;

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

struct Poke {
    int StepsBefore = 0;
    int Pin = 0;
    int Level = 0;
};

enum class RunForm { Plain, Breakpoint, PortWatch };

void ApplyPoke(CPicEmu& emu, const Poke& poke)
{
    if (poke.Pin < PortAPins) {
        emu.SetPortABit(poke.Level, poke.Pin);
    } else {
        emu.SetPortBBit(poke.Level, poke.Pin - PortAPins);
    }
}

void StepAndCheck(CPicEmu& emu, int steps)
{
    for (int i = 0; i < steps; ++i) {
        emu.Step();
        Require(emu.GetPC() >= 0 && emu.GetPC() < ProgramCounterLimit, "PC within 13 bits");
        const int stackPtr = CPicEmuInspector::StackPtr(emu);
        Require(stackPtr >= 0 && stackPtr < CPicEmu::StackDepth, "stack pointer in its ring");
    }
}

// Runs `steps` steps through Run in the chosen form, resuming after every early end.
void RunInForm(CPicEmu& emu, int steps, RunForm form, int breakpoint)
{
    while (steps > 0) {
        int done = 0;
        switch (form) {
        case RunForm::Plain:
            done = emu.Run(steps);
            break;
        case RunForm::Breakpoint:
            done = emu.Run(steps, breakpoint);
            break;
        case RunForm::PortWatch:
            done = emu.Run(steps, CPicEmu::NoBreakpoint, emu.GetPortA(), emu.GetPortB());
            break;
        }
        Require(done >= 1 && done <= steps, "Run runs at least one and at most maxSteps steps");
        steps -= done;
    }
}

void RequireSameState(const CPicEmu& stepped, const CPicEmu& run)
{
    Require(stepped.GetPC() == run.GetPC(), "Run and Step agree on the PC");
    Require(stepped.GetW() == run.GetW(), "Run and Step agree on W");
    Require(stepped.GetInstructionCount() == run.GetInstructionCount(),
            "Run and Step agree on the instruction count");
    for (int index = 0; index < CPicEmu::RegisterFileSize; ++index) {
        Require(stepped.GetFileRegister(index) == run.GetFileRegister(index),
                "Run and Step agree on every register");
    }
    for (int index = 0; index < CPicEmu::EepromSize; ++index) {
        Require(stepped.GetEepromByte(index) == run.GetEepromByte(index),
                "Run and Step agree on the EEPROM");
    }
    Require(CPicEmuInspector::StackPtr(stepped) == CPicEmuInspector::StackPtr(run),
            "Run and Step agree on the stack pointer");
    for (int index = 0; index < CPicEmu::StackDepth; ++index) {
        Require(CPicEmuInspector::StackEntry(stepped, index) ==
                    CPicEmuInspector::StackEntry(run, index),
                "Run and Step agree on the stack");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const RunForm form = static_cast<RunForm>(data[0] % 3);
    const std::size_t pokeCount = data[0] / 3;
    std::size_t at = 1;
    std::vector<Poke> pokes;
    int totalSteps = 0;
    for (std::size_t i = 0; i < pokeCount && at + 3 <= size; ++i, at += 3) {
        Poke poke{data[at], data[at + 1] % ChipPins, data[at + 2] & 1};
        if (totalSteps + poke.StepsBefore > MaxTotalSteps) {
            break;
        }
        totalSteps += poke.StepsBefore;
        pokes.push_back(poke);
    }
    std::vector<std::string> words;
    for (; words.size() < CPicEmu::ProgramSize && at + 2 <= size; at += 2) {
        const int value = (data[at] | (data[at + 1] << 8)) & 0x3FFF;
        words.push_back(velostra::HexText(value, 4));
    }
    // A breakpoint somewhere in the program, taken from the first word.
    const int breakpoint = (data[0] * 7) % CPicEmu::ProgramSize;

    // Every input starts from a newly built chip, so nothing of the last input carries over.
    static const auto pristine = std::make_unique<const CPicEmu>();
    static const auto stepped = std::make_unique<CPicEmu>();
    static const auto run = std::make_unique<CPicEmu>();
    *stepped = *pristine;
    velostra::LoadProgramIntoEmu(words, *stepped); // words not given stay erased
    *run = *stepped; // decoding is the costly part of an input: do it once
    for (const Poke& poke : pokes) {
        StepAndCheck(*stepped, poke.StepsBefore);
        RunInForm(*run, poke.StepsBefore, form, breakpoint);
        RequireSameState(*stepped, *run);
        ApplyPoke(*stepped, poke);
        ApplyPoke(*run, poke);
    }
    StepAndCheck(*stepped, FinalSteps);
    RunInForm(*run, FinalSteps, form, breakpoint);
    RequireSameState(*stepped, *run);
    return 0;
}
