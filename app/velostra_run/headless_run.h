// velostra-run: loads a HEX program, runs it without a window and reports the chip's state.
// Argument parsing and the run loop live here, Qt-free, so tests call them directly.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace velostra {

// Sets or clears one port pin just before a given step, whatever TRIS says.
struct PinPoke {
    long long BeforeStep = 0; // applied when exactly this many steps have executed
    bool PortB = false;       // false: PORTA (RA0-RA4), true: PORTB (RB0-RB7)
    int Bit = 0;
    int Value = 0; // 0 or 1
};

struct RunOptions {
    std::string HexPath;
    long long Steps = 1000;
    int UntilAddress = -1;      // -1: no stop address
    std::vector<PinPoke> Pokes; // in the order given
    bool Trace = false;
    bool Json = false;
    bool Help = false;
};

constexpr const char* RunUsageText =
    "Usage: velostra-run PROGRAM.hex [--steps N] [--until ADDR] [--poke K:PIN=V]... [--trace]\n"
    "                    [--json]\n"
    "Loads a PIC16F84 program from an Intel HEX file and runs it without a window.\n"
    "  --steps N        execute at most N instructions (default 1000)\n"
    "  --until ADDR     stop as soon as the program counter reaches ADDR (hex) after a step\n"
    "  --poke K:PIN=V   set pin PIN (RA0-RA4, RB0-RB7) to V (0 or 1) just before step K\n"
    "                   (0-based), whatever TRIS says; may be given several times\n"
    "  --trace          print PC, word and disassembly before each step (on stderr with --json)\n"
    "  --json           print the final state as one JSON object instead of a summary\n";

constexpr int RunExitOk = 0;
constexpr int RunExitFailure = 2;

// Parses the arguments that follow the program name. False with a reason in `error`.
bool ParseRunArguments(const std::vector<std::string>& args, RunOptions& options,
                       std::string& error);

// The whole command: parse, load, run, report. Returns the process exit code.
int RunHeadless(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace velostra
