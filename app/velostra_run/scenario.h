// Scenario files: one YAML test of a program on its circuit, read into a list of steps (run for a
// while, click or press a device, poke a pin, wait for a pin, check a pin, a register or a pin's
// frequency, take a snapshot). The reader is a pure function over the text, without Qt; the
// program's symbols are resolved against its .cod afterwards, and what depends on the loaded
// layout (device indexes, panel sizes) is checked by the runner before anything runs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velostra {

struct TCodFile;

// A simulated duration: a whole number of steps, or a time converted at the run's clock.
struct TDuration {
    bool InSteps = false;
    long long Steps = 0;       // when InSteps
    long long Nanoseconds = 0; // otherwise
};

// The steps a duration lasts when one step takes `stepNs`: a time is rounded up to whole steps,
// so at least that much simulated time passes.
long long DurationSteps(const TDuration& duration, long long stepNs);

enum class TScenarioAction {
    Run,
    Click,
    Press,
    Release,
    Poke,
    RunUntil,
    ExpectPin,
    ExpectRegister,
    ExpectEeprom,
    Snapshot,
    Reset,
    WaitPin,
    ExpectFrequency
};

enum class TScenarioButton { Left, Right, Middle };

// What expect-register reads: a file register by address, W, PC, or a data EEPROM byte.
enum class TScenarioRegister { File, W, Pc, Eeprom };

struct TScenarioStep {
    TScenarioAction Action = TScenarioAction::Run;
    int Line = 0;       // 1-based line of the step in the file
    TDuration Duration; // run; run-until's timeout
    int Device = -1;    // click, press, release: 0-based position in the layout's device list
    int X = 0;          // click, press: point in panel coordinates (release: the press's point)
    int Y = 0;
    TScenarioButton Button = TScenarioButton::Left; // release: the button of the press
    int Pin = -1; // poke, expect-pin, wait-pin, expect-frequency: chip pin 0-12 (RA0-RA4, RB0-RB7)
    TScenarioRegister Register = TScenarioRegister::File;
    int Address = 0;  // expect-register, expect-eeprom; run-until's program address
    int Value = 0;    // poke, expect-*, wait-pin
    std::string Path; // snapshot, as written: relative paths are taken from the scenario's folder
    // run-until's label or expect-register's symbol; Address holds its value once resolved.
    std::string Symbol;
    // expect-frequency: the frequency expected (from hz, or from period), the tolerance in
    // percent of it, and Duration the time it is measured over.
    double Hz = 0;
    double TolerancePercent = 1;
};

struct TScenario {
    std::string Name;    // empty when the file gives none
    int ClockSpeed = -1; // index into ClockSpeeds, -1 when the file gives none
    int Model = -1;      // model: 0 simple, 1 silicon, -1 when the file gives none
    std::vector<TScenarioStep> Steps;
};

struct TScenarioError {
    int Line = 0; // 1-based
    std::string Message;
};

// "RB0", "RA4" for chip pin 0-12, "pin N" for any other number.
std::string PinText(int pin);

// The step's name as written in a file: "run", "expect-pin", ...
const char* ScenarioActionName(TScenarioAction action);

// Reads a scenario file's text. False with the first error and its line in `error`; `scenario`
// is then unspecified.
bool ReadScenario(std::string_view text, TScenario& scenario, TScenarioError& error);

// True when a step names a symbol of the program (run-until label, expect-register symbol).
bool ScenarioNeedsSymbols(const TScenario& scenario);

// Gives every step that names a symbol its value from `cod`: a run-until label must be a label,
// an expect-register symbol a register (a cblock name or an equ, not a label). With `cod` null
// the first such step fails with `noSymbols`, the reason the program has none. False with the
// first fault and its line in `error`.
bool ResolveScenarioSymbols(TScenario& scenario, const TCodFile* cod, const std::string& noSymbols,
                            TScenarioError& error);

} // namespace velostra
