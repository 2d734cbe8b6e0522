// TSimulation: the engine the window and velostra-run share. It owns the emulator, the bound
// plug-in entry points, the layout lists (chip pins, devices, frames, joins) and the run cadence:
// a batch of steps with the port check after each, then the device update. Device input levels
// changed by mouse events are queued and reach the chip one change per device per step, so a
// click shorter than a batch is never lost.
#pragma once

#include "layout_geometry.h"
#include "layout_records.h"
#include "plugin_api.h"
#include "propagation.h"
#include "run_control.h"

#include <QObject>

#include <array>
#include <cstddef>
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

// The error texts a front shows for a report, in the order the window shows them.
std::vector<std::string> LayoutLoadMessages(const TLayoutLoadReport& report);

// "N join entries ... were skipped", singular for one.
std::string SkippedJoinsText(int skippedJoins);

class TSimulation : public QObject {
public:
    // Devices are created with `layoutParent` as their parent (the window's layout group box, or
    // an off-screen widget for a headless run).
    explicit TSimulation(QWidget* layoutParent);
    ~TSimulation() override;

    std::unique_ptr<CPicEmu> Emu;
    std::vector<TCreatePluginObjectFunc> CreateFuncs;
    std::vector<TGetPluginInfoFunc> InfoFuncs;
    std::array<TChipPin, ChipPinCount> ChipPins{};
    std::vector<std::unique_ptr<TPlugin>> Devices;
    std::vector<std::unique_ptr<TPluginContainer>> Containers;
    std::vector<TJoin> Joins;
    TPortWatch PortWatch;
    double ClockFactor = 1.0;
    QWidget* LayoutParent = nullptr;
    TPoint ImageOffset = DefaultImageOffset;
    int MoveIconHeight = 0;

    // The plug-in index whose Id matches: the last one, or -1.
    int PluginFor(const std::string& id) const;

    // Creates a device of plug-in `plugin` with its panel at (left, top) in the parent's
    // coordinates, with its frame, and watches its mouse events. Returns the new device.
    TPlugin* PlaceDevice(int plugin, int left, int top);
    // Recomputes a device's frame after it moved.
    void UpdateFrame(TPluginContainer& container);
    // Removes every join naming the device, then the device and its frame.
    void DeleteDevice(TPlugin* device);
    // Destroys every device, frees the joins and frames.
    void ClearLayout();

    // Reads a layout file's text into the lists, replacing the current layout. A text that does
    // not begin like a layout file leaves everything untouched and sets NotALayout.
    TLayoutLoadReport LoadLayoutText(std::string_view text);

    // Instructions per batch at the current clock factor.
    int BatchSize() const;

    // Up to `batch` steps, each preceded by one queued device input change per device (while any
    // are queued) and followed by the port check. Ends early with the PC on `breakpoint`.
    TBatchResult RunBatch(int batch, int breakpoint);
    // One step as the window's Step command makes it: queued inputs first, then the instruction.
    void Step();
    // An unconditional propagation, then every device's Update, in placement order.
    void UpdateDevices();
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
    struct TInputWatch {
        std::vector<int> LastLevels;          // levels at the last sample
        std::deque<std::vector<int>> Pending; // changes waiting for their step
        bool Sampled = false;                 // LastLevels holds a sample
        bool Touched = false;                 // a mouse event since the last sample
    };
    void WatchDevice(TPlugin* device);
    std::vector<int> DeviceLevels(TPlugin* device) const;
    // At a step boundary: samples touched devices, then applies one queued change per device.
    void ApplyPendingInput();
    TPlugin* DeviceOf(QObject* watched) const;

    std::map<TPlugin*, TInputWatch> InputWatches;
    int PendingDevices = 0; // devices with a non-empty queue or touched since their last sample
    void CountPending();
};

} // namespace velostra
