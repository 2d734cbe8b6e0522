// velostra-run: loads a HEX program, runs it without a window, optionally with its circuit (a
// layout of device plug-ins) and scenario files, and reports the chip's state, a waveform dump,
// snapshots of the layout and a JUnit report. Argument parsing lives here so tests call it.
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
    bool Version = false;
    std::string LayoutPath;                 // empty: the chip alone
    int ClockSpeed = -1;                    // index into ClockSpeeds; -1: not given (10 MHz)
    std::vector<std::string> ScenarioPaths; // in the order given
    std::string VcdPath;
    std::string SnapshotPath;
    std::string JunitPath;
    std::string UntilText;      // --until as given
    std::string UntilLabel;     // --until when it may name a label ("" when it cannot)
    std::string SymbolsPath;    // --symbols: the program's .cod
    std::string CoveragePath;   // --coverage: the lcov tracefile to write
    int Jobs = 1;               // --jobs: worker processes for the scenarios
    int ShardIndex = 0;         // --shard K/N: K, from 1; 0 when not given
    int ShardCount = 0;         // N
    bool NoUserPlugins = false; // --no-user-plugins
    int Model = -1;             // --model: a TChipModel, or -1 when not given (simple)
    // Internal, for the workers --jobs starts: the file their results go to, as JSON.
    std::string WorkerResultPath;
};

constexpr const char* RunUsageText =
    "Usage: velostra-run PROGRAM.hex [--steps N] [--until ADDR] [--poke K:PIN=V]... [--trace]\n"
    "                    [--json]\n"
    "       velostra-run PROGRAM.hex [--layout FILE.pel] [--clock MHZ] [--scenario FILE.yaml]...\n"
    "                    [--vcd FILE.vcd] [--snapshot FILE.png] [--junit FILE.xml]\n"
    "Loads a PIC16F84 program from an Intel HEX file and runs it without a window.\n"
    "  --steps N        execute at most N instructions (default 1000)\n"
    "  --until ADDR     stop as soon as the program counter reaches ADDR (hex) after a step\n"
    "  --poke K:PIN=V   set pin PIN (RA0-RA4, RB0-RB7) to V (0 or 1) just before step K\n"
    "                   (0-based), whatever TRIS says; may be given several times\n"
    "  --trace          print PC, word and disassembly before each step (on stderr with --json)\n"
    "  --json           print the final state as one JSON object instead of a summary\n"
    "  --layout FILE    run with the circuit of a layout file, its devices loaded from the\n"
    "                   plugins folder beside velostra-run, in the window's batch cadence\n"
    "  --clock MHZ      clock speed: 10 (default), 4, 0.4, 0.04, 0.004 or 0.0004; one step is\n"
    "                   four clock periods\n"
    "  --scenario FILE  run the steps and checks of a scenario file instead of --steps; exit 1\n"
    "                   when a check fails; may be given several times\n"
    "  --vcd FILE       write the chip pins, TRISA, TRISB and W as a Value Change Dump\n"
    "  --snapshot FILE  write a PNG of the layout at the end of the run (needs --layout)\n"
    "  --junit FILE     write a JUnit XML report of the scenarios\n"
    "  --version        print the version\n"
    "Programs as written, and many scenarios:\n"
    "  PROGRAM.asm      assemble the source with gpasm first; its labels and registers can\n"
    "                   then be named\n"
    "  --symbols FILE   the program's gpasm .cod file (default: the one beside the .hex)\n"
    "  --until LABEL    --until also takes a label of the program\n"
    "  --coverage FILE  write the source lines executed as an lcov tracefile (for genhtml)\n"
    "  --scenario DIR   run every *.yaml file of a folder, in name order\n"
    "  --jobs N         run the scenarios in N worker processes (default 1)\n"
    "  --shard K/N      run only scenarios K, K+N, K+2N, ... of the list (K from 1)\n"
    "  --no-user-plugins  load only the bundled plug-ins, not those of the user's folder\n"
    "  --model NAME     chip model: simple (default) or silicon (indirect addressing, DC,\n"
    "                   PCLATH, cycles, SLEEP and the watchdog); a scenario's model: too\n";

constexpr int RunExitOk = 0;
constexpr int RunExitCheckFailed = 1;
constexpr int RunExitFailure = 2;

// Parses the arguments that follow the program name. False with a reason in `error`.
bool ParseRunArguments(const std::vector<std::string>& args, RunOptions& options,
                       std::string& error);

// The whole command: parse, load, run, report. Returns the process exit code. `argv0` is the
// executable's path as started, for the Qt application a layout run needs.
int RunHeadless(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                const char* argv0 = "velostra-run");

} // namespace velostra
