// TSimulation: the engine every front drives (the window, velostra-run, the benchmarks). It owns
// the emulator, the bound plug-in entry points, the layout lists (chip pins, devices, frames,
// joins) and the one run loop: steps with the port check after each, the stop address, queued
// device input, and the device update at batch ends. Fronts read the lists and change them only
// through the engine's operations; traces, waveforms and the like attach as run observers.
#pragma once

#include "device_mouse.h"
#include "layout_geometry.h"
#include "layout_records.h"
#include "plugin_api.h"
#include "propagation.h"
#include "quiet_regions.h"
#include "run_control.h"

#include <QObject>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CPicEmu;
class QWidget;

namespace velostra {

// Layout files above this size are refused unread: a real one is a few kilobytes.
inline constexpr std::size_t MaxLayoutFileBytes = 16u * 1024 * 1024;

// The most devices a layout may hold: far more than fit side by side on the layout, far fewer
// than the window's widgets can take.
inline constexpr int MaxLayoutDevices = 2000;

// The Ids a load found no plug-in for, as one line: "A, B, C and 12 more".
std::string MissingIdsText(const std::vector<std::string>& missingIds);

// The offset of the layout image inside the group box that parents the device panels.
inline constexpr TPoint DefaultImageOffset{3, 15};

// What reading a layout text left to report. The layout lists hold whatever was read.
struct TLayoutLoadReport {
    bool NotALayout = false;             // the text does not begin like a layout: nothing changed
    std::string Error;                   // the parse error, if the walk stopped early
    std::vector<std::string> MissingIds; // distinct Ids with no plug-in, in first-seen order
    int MissingDevices = 0;              // device entries skipped for a missing plug-in
    int SkippedJoins = 0;                // joins naming no chip pin, device or device pin
};

// The error texts a front shows for a report, in the order the window shows them: "Missing
// Plugin" once however many Ids were missing (MissingIds names them).
std::vector<std::string> LayoutLoadMessages(const TLayoutLoadReport& report);

// "N join entries ... were skipped", singular for one.
std::string SkippedJoinsText(int skippedJoins);

// Which steps an observer must see one by one. The engine runs everything else at full speed.
enum class TStepInterest {
    None,         // port and TRIS changes and batch ends only
    TrisWrites,   // TRIS changes at their exact step: every step that may write TRISA or TRISB
    VectorWrites, // also every step that may change W, TRISA or TRISB (quiet stretches skipped)
    EveryStep,    // every step, with a call before and after it
};

// Watches a run. Step numbers are the engine's StepCount: steps executed since it was made.
class TRunObserver {
public:
    virtual ~TRunObserver() = default;
    virtual TStepInterest StepInterest() const { return TStepInterest::None; }
    // PORTA, PORTB, TRISA or TRISB differ from the last call: after step `step`, or at that
    // step boundary when device input, a poke or a reset changed a pin.
    virtual void PinsChanged(long long step, const CPicEmu& emu)
    {
        static_cast<void>(step);
        static_cast<void>(emu);
    }
    // Before the instruction at the PC executes as step `step` + 1 (EveryStep only).
    virtual void BeforeStep(long long step, const CPicEmu& emu)
    {
        static_cast<void>(step);
        static_cast<void>(emu);
    }
    // After a step the observer asked to see (VectorWrites or EveryStep).
    virtual void StepExecuted(long long step, const CPicEmu& emu)
    {
        static_cast<void>(step);
        static_cast<void>(emu);
    }
    // After the device update that ends a batch.
    virtual void BatchEnded(long long step, const CPicEmu& emu)
    {
        static_cast<void>(step);
        static_cast<void>(emu);
    }
    // The chip was reset (it restarts at address 0) at step `step`.
    virtual void ChipReset(long long step) { static_cast<void>(step); }
    // A mouse button went down or up on a device's panel at step `step` (between steps).
    virtual void DeviceMouse(long long step, const TDeviceMouse& mouse)
    {
        static_cast<void>(step);
        static_cast<void>(mouse);
    }
    // The pin levels that mouse event `inputId` gave its device were applied to the chip's
    // inputs at the step boundary `step` (a propagation after a port change in the step before
    // may have carried them there already). An event that changed no level, or whose change
    // was dropped, is never reported here.
    virtual void DeviceInputReached(long long step, long long inputId)
    {
        static_cast<void>(step);
        static_cast<void>(inputId);
    }
};

class TSimulation : public QObject {
public:
    // Devices are created with `layoutParent` as their parent (the window's layout group box, or
    // an off-screen widget for a headless run).
    explicit TSimulation(QWidget* layoutParent);
    ~TSimulation() override;

    const std::unique_ptr<CPicEmu> Emu;
    QWidget* LayoutParent = nullptr;
    TPoint ImageOffset = DefaultImageOffset;
    int MoveIconHeight = 0;

    // The program: word texts into program memory, decoded, then a chip reset (throws on a word
    // that is not four upper-case hex digits, as LoadProgramIntoEmu does).
    void LoadProgram(const std::vector<std::string>& programWords);

    // Plug-ins and the layout lists, read-only; change them with the operations below.
    void SetPlugins(std::vector<TCreatePluginObjectFunc> createFuncs,
                    std::vector<TGetPluginInfoFunc> infoFuncs);
    const std::vector<TCreatePluginObjectFunc>& CreateFuncs() const { return Creators; }
    const std::vector<TGetPluginInfoFunc>& InfoFuncs() const { return Infos; }
    const std::array<TChipPin, ChipPinCount>& ChipPins() const { return Pins; }
    const std::vector<std::unique_ptr<TPlugin>>& Devices() const { return DeviceList; }
    const std::vector<std::unique_ptr<TPluginContainer>>& Containers() const { return Frames; }
    const std::vector<TJoin>& Joins() const { return JoinList; }

    // The plug-in index whose Id matches: the last one, or -1.
    int PluginFor(const std::string& id) const;

    // Creates a device of plug-in `plugin` with its panel at (left, top) in the parent's
    // coordinates, with its frame, and watches its mouse events. Returns the new device.
    TPlugin* PlaceDevice(int plugin, int left, int top);
    // Places a device made elsewhere (a test's fake) at the end of the list, with its frame.
    TPlugin* AdoptDevice(std::unique_ptr<TPlugin> device);
    // Moves a device's panel to (left, top) in the parent's coordinates and its frame with it.
    void MoveDevice(TPlugin* device, int left, int top);
    // Removes every join naming the device, then the device and its frame.
    void DeleteDevice(TPlugin* device);
    // Joins chip pin `chipPin` (0-12) to pin `pin` of a placed device. A join naming no chip
    // pin, device or device pin is refused (false).
    bool AddJoin(int chipPin, TPlugin* device, int pin);
    // Removes join `index` of Joins().
    void RemoveJoin(int index);
    // Destroys every device, frees the joins and frames.
    void ClearLayout();

    // Reads a layout file's text into the lists, replacing the current layout. A text that does
    // not begin like a layout file, or one with more than MaxLayoutDevices devices, leaves
    // everything untouched and sets NotALayout. A join names a device by its place in the file's
    // list: joins to a device whose plug-in is missing are skipped, the others keep their device.
    TLayoutLoadReport LoadLayoutText(std::string_view text);

    // The clock: instructions per batch are ClockFactor x 50000.
    void SetClockFactor(double clockFactor) { Clock = clockFactor; }
    double ClockFactor() const { return Clock; }
    int BatchSize() const;

    // Observers are called in the order they were added; they must outlive their attachment.
    void AddObserver(TRunObserver* observer);
    void RemoveObserver(TRunObserver* observer);

    // Steps executed by this engine since it was made.
    long long StepCount() const { return Steps; }

    // Called by an observer during a run: the run ends at this step boundary (after the step or
    // the pin change being reported), with StopRequested set in its result. An observer that
    // must stop at an exact step asks for the steps it needs (StepInterest) or stops on
    // PinsChanged, which comes at the step boundary of the change.
    void RequestStop() { StopWanted = true; }

    // Up to `batch` steps, each preceded by one queued device input change per device (while
    // any are queued) and followed by the port check. Ends early with the PC on `stop` (-1 for
    // none), that instruction not executed. No device update.
    TBatchResult RunBatch(int batch, int stop);
    // Runs `count` steps in the batch cadence counted from step 0: a device update whenever
    // StepCount reaches a multiple of the batch size. Returns true when it ended early with the
    // PC on `stop` or at an observer's RequestStop.
    bool Advance(long long count, int stop);
    // One step as the window's Step command makes it: queued inputs first, then the instruction,
    // with no port check (the device update that follows propagates).
    void Step();
    // An unconditional propagation, then every device's Update, in placement order.
    void UpdateDevices();
    // Restarts the chip at address 0 (the EEPROM stays).
    void ResetChip();
    // Sets chip pin 0-12 to 0 or 1 in its port register, whatever TRIS says.
    void Poke(int pin, int value);

    // True while device input changes wait for their step.
    bool HasPendingInput() const;
    // Forgets queued device input changes (the chip was halted or reset).
    void ClearPendingInput();
    // Samples a device's pin levels now and queues them when they changed since the last sample.
    // Called before every mouse event on the device and for devices touched since, at the next
    // step boundary; fronts that send events themselves need not call it.
    void SampleDeviceInput(TPlugin* device);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TPendingLevels {
        std::vector<int> Levels;
        long long InputId = 0; // the mouse event that made them, 0 for none
    };
    struct TInputWatch {
        std::vector<int> LastLevels;        // levels at the last sample
        std::deque<TPendingLevels> Pending; // changes waiting for their step
        bool Sampled = false;               // LastLevels holds a sample
        bool Touched = false;               // a mouse event since the last sample
        long long InputId = 0; // the last mouse event, until a sample finds its change
    };
    TPlugin* AddDevice(TPlugin* device, bool watchInput);
    void UpdateFrame(TPluginContainer& container);
    void WatchDevice(TPlugin* device);
    std::vector<int> DeviceLevels(TPlugin* device) const;
    // At a step boundary: samples touched devices, then applies one queued change per device.
    void ApplyPendingInput();
    TPlugin* DeviceOf(QObject* watched) const;
    // Tells observers of a mouse event on a device's panel and returns its id; the same event
    // passed on from a child to its parent keeps its id and is told once; 0 for a button other
    // than left, right and middle.
    long long ReportMouse(TPlugin* device, QObject* watched, const QEvent* event);
    void CountPending();
    void CompileWires();

    // The run loop's parts.
    // One step; the time it took: 1, or its cycles in the silicon model; 0 when an observer
    // stopped the run before the step.
    int SingleStep(bool portCheck);
    int StepOnce(); // the instruction alone, counted into Steps
    // SingleStep's work for up to `count` steps while every step is observed and no device input
    // waits, without its per-step decisions; ends after a step that leaves the PC on `stop` or
    // brings a stop request. Returns the steps executed.
    int RunObservedSteps(int count, int stop);
    void PortCheck();
    void NotifyIfPinsChanged();
    TStepInterest Interest() const;
    int QuietExit(int stop);

    std::vector<TCreatePluginObjectFunc> Creators;
    std::vector<TGetPluginInfoFunc> Infos;
    std::array<TChipPin, ChipPinCount> Pins{};
    std::vector<std::unique_ptr<TPlugin>> DeviceList;
    std::vector<std::unique_ptr<TPluginContainer>> Frames;
    std::vector<TJoin> JoinList;
    std::vector<TWire> Wires; // the valid joins, in list order, as propagation walks them
    TPortWatch PortWatch;
    double Clock = 1.0;

    std::vector<TRunObserver*> Observers;
    std::vector<TRunObserver*> StepObservers; // TrisWrites, VectorWrites or EveryStep
    bool EveryStepObserved = false;
    bool VectorWritesObserved = false; // a VectorWrites observer: W writes are stepped too
    bool StopWanted = false;
    long long Steps = 0;
    uint32_t NotifiedPins = 0; // PORTA, PORTB, TRISA, TRISB at the last PinsChanged
    std::vector<std::string> ProgramWords;
    std::unique_ptr<TQuietRegions> Quiet;     // W, TRISA and TRISB
    std::unique_ptr<TQuietRegions> QuietTris; // TRISA and TRISB only
    int QuietStop = -1;     // the stop address Quiet was made for
    int QuietTrisStop = -1; // and QuietTris

    std::map<TPlugin*, TInputWatch> InputWatches;
    int PendingDevices = 0; // devices with a non-empty queue or touched since their last sample
    long long LastInputId = 0;
    // The last mouse event told, to know it again when a child passes it on to its parent.
    struct TToldMouse {
        TDeviceMouse Mouse;
        int Type = 0;
        unsigned long long Timestamp = 0;
        long long Step = -1;
    } ToldMouse;
};

} // namespace velostra
