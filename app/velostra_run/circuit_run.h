// One run of a program on the simulation engine, with or without a circuit: steps in the window's
// cadence (batches with the port check after every step, the device update after every full
// batch counted from the start of the run), with an optional trace and waveform dump, and the
// scenario steps and checks played between steps.
#pragma once

#include "scenario.h"
#include "simulation.h"

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace velostra {

class TVcdWriter;

// "01A", or four digits once the PC has run past 0xFFF.
std::string ProgramAddressText(int pc);

// One trace text per program slot, "2805 GOTO 005", and one more for any address without a
// loaded word: the erased word, which is what executes there.
std::vector<std::string> TraceTexts(const std::vector<std::string>& programWords);

class TCircuitRun {
public:
    TCircuitRun(TSimulation& sim, int clockSpeed);

    // Prints "PC word disassembly" before every step.
    void TraceTo(std::ostream& out, std::vector<std::string> texts);
    // Records the chip's state after every step and every action, starting now.
    void RecordTo(TVcdWriter& vcd);

    // Runs up to `count` steps. Returns true when it stopped early because the PC reached
    // `untilAddress` (-1 for none) after a step.
    bool Advance(long long count, int untilAddress);

    // Sets chip pin 0-12 to 0 or 1 in its port register, whatever TRIS says.
    void Poke(int pin, int value);
    // Sends a real mouse press or release to what lies at (x, y) of a device's panel.
    void Mouse(int device, int x, int y, TScenarioButton button, bool press);
    // The window's Reset command: the chip restarts at address 0 (the EEPROM stays), then the
    // devices are updated. Simulated time goes on.
    void Reset();
    // Samples the state for the waveform after an action.
    void Sample();

    long long Steps() const { return StepCount; }
    long long TimeNs() const { return StepCount * StepNs; }
    long long StepTimeNs() const { return StepNs; }

    TSimulation& Sim;

private:
    void TraceStep();

    long long StepNs = 0;
    int Batch = 1;
    long long StepCount = 0;
    std::ostream* Trace = nullptr;
    std::vector<std::string> Texts;
    TVcdWriter* Vcd = nullptr;
};

// Where a scenario run ended. Failed checks give Failure "FILE:LINE: expected ..."; a file that
// could not be written gives WriteError instead.
struct TScenarioOutcome {
    bool Passed = true;
    std::string Failure;
    std::string WriteError;
};

// Writes a PNG of the layout as it is now; returns an error sentence or "".
using TSnapshotFunc = std::function<std::string(const std::string& path)>;

// Plays a scenario's steps on `run`, stopping at the first failed check. `file` is the scenario
// file's name as given, for messages.
TScenarioOutcome PlayScenario(TCircuitRun& run, const TScenario& scenario, const std::string& file,
                              const TSnapshotFunc& snapshot);

// Checks what depends on the circuit before anything runs: device steps and snapshots need a
// layout (`sim` null: none), device indexes must name a device, points must lie on its panel, and
// snapshot files need an existing folder. Returns "FILE:LINE: message" or "".
std::string CheckScenarioAgainstCircuit(const TScenario& scenario, const std::string& file,
                                        const TSimulation* sim);

// "" when `path`'s folder exists, else a sentence saying it does not.
std::string MissingFolderError(const std::string& path, const std::string& what);

} // namespace velostra
