// One run of a program on the simulation engine, with or without a circuit: steps in the window's
// cadence (batches with the port check after every step, the device update after every full
// batch counted from the start of the run), with an optional trace and waveform dump, and the
// scenario steps and checks played between steps.
#pragma once

#include "quiet_regions.h"
#include "scenario.h"
#include "simulation.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class QString;

namespace velostra {

class TVcdWriter;

// What every run of a program shares: the program, the bound plug-ins, the layout file's text and
// the move icon, read once.
struct TRunInputs {
    std::vector<std::string> ProgramWords;
    std::vector<TCreatePluginObjectFunc> CreateFuncs;
    std::vector<TGetPluginInfoFunc> InfoFuncs;
    std::string LayoutText;
    bool HasLayout = false;
    QImage MoveIcon;
};

// Binds the plug-ins of <runDir>/plugins (and the user's plug-in folder) and reads the move icon
// <runDir>/icons/move.bmp, as the window does at start-up. Libraries that do not load are passed
// to `warn` ("plugins/x.so not loaded"). Returns an error sentence, or "" when all went well.
std::string LoadCircuitParts(TRunInputs& inputs, const QString& runDir,
                             const std::function<void(const std::string&)>& warn);

// The off-screen stand-in for the window's layout group box: its size and its look (the font and
// colours the device panels inherit from the window), shown but never on screen.
std::unique_ptr<QWidget> MakeLayoutParent();

// A fresh chip with the program loaded and, when there is one, the circuit loaded with the
// window's rules (`report`, when given, receives what the load found). The simulation refers to
// `parent`, which must outlive it.
std::unique_ptr<TSimulation> MakeSimulation(const TRunInputs& inputs, QWidget* parent,
                                            TLayoutLoadReport* report);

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
    // Records the chip's state after every step and every action, starting now. Given the
    // program's words, stretches where only the ports can change run at full speed with the
    // emulator watching the ports; the dump is the same.
    void RecordTo(TVcdWriter& vcd, const std::vector<std::string>* programWords = nullptr);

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
    // Runs a quiet stretch at full speed when one starts here; false when the next step must be
    // a single one.
    bool RunQuietStretch(long long chunkEnd, int untilAddress);

    long long StepNs = 0;
    int Batch = 1;
    long long StepCount = 0;
    std::ostream* Trace = nullptr;
    std::vector<std::string> Texts;
    TVcdWriter* Vcd = nullptr;
    std::unique_ptr<TQuietRegions> Quiet;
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
