// One run of a program on the simulation engine, with or without a circuit: the engine's batch
// cadence counted from the start of the run, with an optional trace, waveform dump and coverage
// count attached as run observers, and the scenario steps and checks played between steps.
#pragma once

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
class TExecutionCounts;
class TCoverageObserver;

// What every run of a program shares: the program, the bound plug-ins, the layout file's text and
// the move icon, read once.
struct TRunInputs {
    std::vector<std::string> ProgramWords;
    std::vector<TCreatePluginObjectFunc> CreateFuncs;
    std::vector<TGetPluginInfoFunc> InfoFuncs;
    std::string LayoutText;
    bool HasLayout = false;
    QImage MoveIcon;
    TChipModel Model = TChipModel::Simple; // the chip model each run starts with
    uint16_t ConfigWord = 0x3FFF;          // the program's configuration word (silicon model)
};

// Binds the plug-ins of <runDir>/plugins (and, with `userPlugins`, those of the user's plug-in
// folder) and reads the move icon <runDir>/icons/move.bmp, as the window does at start-up.
// Libraries that do not load are passed to `warn` ("plugins/x.so not loaded"). Returns an error
// sentence, or "" when all went well.
std::string LoadCircuitParts(TRunInputs& inputs, const QString& runDir,
                             const std::function<void(const std::string&)>& warn,
                             bool userPlugins = true);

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

// Prints "PC word disassembly" before every step.
class TTraceObserver : public TRunObserver {
public:
    TTraceObserver(std::ostream& out, std::vector<std::string> texts);
    TStepInterest StepInterest() const override { return TStepInterest::EveryStep; }
    void BeforeStep(long long step, const CPicEmu& emu) override;

private:
    std::ostream& Out;
    std::vector<std::string> Texts;
};

// Feeds the waveform writer every level the chip's pins, TRIS and W had at a step boundary,
// stamped with the step's simulated time. Stretches where only the ports can change run at
// full speed.
class TWaveformObserver : public TRunObserver {
public:
    // `firstStep`: the engine's step count at the run's time 0.
    TWaveformObserver(TVcdWriter& vcd, long long stepNs, long long firstStep)
        : Vcd(vcd), StepNs(stepNs), FirstStep(firstStep)
    {
    }
    TStepInterest StepInterest() const override { return TStepInterest::VectorWrites; }
    void PinsChanged(long long step, const CPicEmu& emu) override;
    void StepExecuted(long long step, const CPicEmu& emu) override;
    void BatchEnded(long long step, const CPicEmu& emu) override;
    void Sample(long long step, const CPicEmu& emu);

private:
    TVcdWriter& Vcd;
    long long StepNs = 0;
    long long FirstStep = 0;
};

class TCircuitRun {
public:
    TCircuitRun(TSimulation& sim, int clockSpeed);
    ~TCircuitRun();
    TCircuitRun(const TCircuitRun&) = delete;
    TCircuitRun& operator=(const TCircuitRun&) = delete;

    // Prints "PC word disassembly" before every step.
    void TraceTo(std::ostream& out, std::vector<std::string> texts);
    // Records the chip's state at every step boundary where it changed, starting now.
    void RecordTo(TVcdWriter& vcd);
    // Counts every instruction executed from now on into `counts`.
    void CountCoverage(TExecutionCounts& counts);

    // Runs up to `count` steps. Returns true when it stopped early because the PC reached
    // `untilAddress` (-1 for none) after a step.
    bool Advance(long long count, int untilAddress);
    // Runs up to `count` steps until chip pin `pin` reads `value`, checked at every step boundary
    // (at once, before any step, too). True when it does.
    bool RunUntilPin(int pin, int value, long long count);

    // The rising edges of a pin over a run: how many, and the steps of the first and last.
    struct TEdges {
        long long Count = 0;
        long long FirstStep = 0;
        long long LastStep = 0;
    };
    // Runs `count` steps, counting the rising edges of chip pin `pin`.
    TEdges CountRisingEdges(int pin, long long count);

    // Sets chip pin 0-12 to 0 or 1 in its port register, whatever TRIS says.
    void Poke(int pin, int value);
    // Sends a real mouse press or release to what lies at (x, y) of a device's panel.
    void Mouse(int device, int x, int y, TScenarioButton button, bool press);
    // The window's Reset command: the chip restarts at address 0 (the EEPROM stays), then the
    // devices are updated. Simulated time goes on.
    void Reset();
    // Samples the state for the waveform after an action.
    void Sample();

    long long Steps() const { return Sim.StepCount() - FirstStep; }
    long long TimeNs() const { return Steps() * StepNs; }
    long long StepTimeNs() const { return StepNs; }

    TSimulation& Sim;

private:
    long long StepNs = 0;
    long long FirstStep = 0;
    std::unique_ptr<TTraceObserver> Trace;
    std::unique_ptr<TWaveformObserver> Waveform;
    std::unique_ptr<TCoverageObserver> Coverage;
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

// A path written in a scenario file: a relative one is taken from the scenario file's folder.
std::string ScenarioRelativePath(const std::string& scenarioFile, const std::string& path);

// Plays a scenario's steps on `run`, stopping at the first failed check. `file` is the scenario
// file's name as given, for messages and for the folder that snapshot paths are relative to.
TScenarioOutcome PlayScenario(TCircuitRun& run, const TScenario& scenario, const std::string& file,
                              const TSnapshotFunc& snapshot);

// Checks what depends on the circuit before anything runs: device steps and snapshots need a
// layout (`sim` null: none), device indexes must name a device, points must lie on its panel, and
// snapshot files need an existing folder (relative to the scenario's). Returns "FILE:LINE: message"
// or "".
std::string CheckScenarioAgainstCircuit(const TScenario& scenario, const std::string& file,
                                        const TSimulation* sim);

// "" when `path`'s folder exists, else a sentence saying it does not.
std::string MissingFolderError(const std::string& path, const std::string& what);
// The same check of `path`'s folder, with the sentence naming `shownPath` instead.
std::string MissingFolderError(const std::string& path, const std::string& what,
                               const std::string& shownPath);

} // namespace velostra
