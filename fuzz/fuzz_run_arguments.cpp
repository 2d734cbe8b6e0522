// Fuzz target: velostra-run's argument parser on any argument list (the input split at NUL
// bytes). Nothing may escape it; a refusal says why, and accepted options are within the
// ranges the run relies on.
#include "clock_speed.h"
#include "headless_run.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr std::size_t MaxArguments = 64;

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

} // namespace

// AddressSanitizer records the call stack of every allocation; setting up the parser allocates a
// few hundred times per input, and unwinding 30 frames for each took a tenth of the time. Two
// frames name the allocation site; replay a report with ASAN_OPTIONS=malloc_context_size=30.
extern "C" const char* __asan_default_options() { return "malloc_context_size=2"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size && args.size() <= MaxArguments; ++i) {
        if (data[i] == 0) {
            args.emplace_back();
        } else {
            args.back().push_back(static_cast<char>(data[i]));
        }
    }
    velostra::RunOptions options;
    std::string error;
    if (!velostra::ParseRunArguments(args, options, error)) {
        Require(!error.empty(), "a refusal says why");
        return 0;
    }
    Require(options.Help || options.Version || !options.HexPath.empty(),
            "a run has a program file");
    Require(options.Steps >= 0, "steps are not negative");
    Require(options.UntilAddress >= -1 && options.UntilAddress <= 0xFFFF, "--until in range");
    Require(options.ClockSpeed >= -1 &&
                options.ClockSpeed < static_cast<int>(velostra::ClockSpeeds.size()),
            "clock speed is one of the table");
    for (const velostra::PinPoke& poke : options.Pokes) {
        Require(poke.BeforeStep >= 0, "a poke's step is not negative");
        Require(poke.Bit >= 0 && poke.Bit <= (poke.PortB ? 7 : 4), "a poke names a chip pin");
        Require(poke.Value == 0 || poke.Value == 1, "a poke's level is 0 or 1");
    }
    return 0;
}
