// The simulation engine shared by the window and velostra-run.
#include "simulation.h"

#include "layout_file.h"
#include "pic_emu.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace velostra {

namespace {

// A device's level snapshot covers at most this many pins; no device has more.
constexpr int MaxSampledPins = 64;
// Queued changes per device; a flood of clicks while paused keeps only the latest ones.
constexpr std::size_t MaxPendingChanges = 256;

bool IsMouseButtonEvent(const QEvent* event)
{
    const QEvent::Type type = event->type();
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick;
}

bool IsInputPin(const CPicEmu& emu, int index)
{
    const bool portA = index < PortAPinCount;
    const uint8_t tris = portA ? emu.GetTrisA() : emu.GetTrisB();
    const int bit = portA ? index : index - PortAPinCount;
    return ((tris >> bit) & 1u) != 0;
}

} // namespace

std::string SkippedJoinsText(int skippedJoins)
{
    if (skippedJoins == 1) {
        return "1 join entry in the layout file names a chip pin, device or device pin that does "
               "not exist and was skipped";
    }
    return std::to_string(skippedJoins) +
           " join entries in the layout file name a chip pin, device or device pin that does not "
           "exist and were skipped";
}

std::vector<std::string> LayoutLoadMessages(const TLayoutLoadReport& report)
{
    std::vector<std::string> messages;
    if (report.NotALayout) {
        messages.push_back(report.Error);
        return messages;
    }
    for (std::size_t i = 0; i < report.MissingIds.size(); ++i) {
        messages.emplace_back("Missing Plugin");
    }
    if (!report.Error.empty()) {
        messages.push_back(report.Error);
    }
    if (report.SkippedJoins > 0) {
        messages.push_back(SkippedJoinsText(report.SkippedJoins));
    }
    return messages;
}

TSimulation::TSimulation(QWidget* layoutParent)
    : Emu(std::make_unique<CPicEmu>()), ChipPins(MakeChipPins()), LayoutParent(layoutParent)
{
}

TSimulation::~TSimulation()
{
    // Devices go before the engine's event filter does.
    Joins.clear();
    Containers.clear();
    InputWatches.clear();
    Devices.clear();
}

int TSimulation::PluginFor(const std::string& id) const
{
    int found = -1;
    for (std::size_t i = 0; i < InfoFuncs.size(); ++i) {
        if (InfoFuncs[i]().Id == id) {
            found = static_cast<int>(i);
        }
    }
    return found;
}

TPlugin* TSimulation::PlaceDevice(int plugin, int left, int top)
{
    TPlugin* device = CreateFuncs[static_cast<std::size_t>(plugin)](LayoutParent);
    Devices.emplace_back(device);
    device->MoveTo(left, top);
    auto container = std::make_unique<TPluginContainer>();
    container->Plugin = device;
    UpdateFrame(*container);
    Containers.push_back(std::move(container));
    WatchDevice(device);
    return device;
}

void TSimulation::UpdateFrame(TPluginContainer& container)
{
    const TPlugin& device = *container.Plugin;
    container.Bounds = DeviceFrame(DeviceImagePosition(device, ImageOffset), device.Width,
                                   device.Height, MoveIconHeight);
}

void TSimulation::DeleteDevice(TPlugin* device)
{
    const auto deviceAt = std::find_if(Devices.begin(), Devices.end(), [device](const auto& entry) {
        return entry.get() == device;
    });
    if (deviceAt == Devices.end()) {
        return;
    }
    const auto containerAt =
        std::find_if(Containers.begin(), Containers.end(),
                     [device](const auto& entry) { return entry->Plugin == device; });
    std::erase_if(Joins, [device](const TJoin& entry) { return entry.Plugin == device; });
    InputWatches.erase(device);
    CountPending();
    Devices.erase(deviceAt);
    if (containerAt != Containers.end()) {
        Containers.erase(containerAt);
    }
}

void TSimulation::ClearLayout()
{
    Joins.clear();
    Containers.clear();
    InputWatches.clear();
    PendingDevices = 0;
    Devices.clear();
}

TLayoutLoadReport TSimulation::LoadLayoutText(std::string_view text)
{
    TLayoutLoadReport report;
    const std::vector<std::string> lines = SplitLayoutText(text);
    if (!BeginsLikeALayout(lines)) {
        report.NotALayout = true;
        report.Error = "Error in Layout File, line 1: not a layout file (it must begin with " +
                       std::string(LayoutVersionHeader) + ")";
        return report;
    }

    ClearLayout();
    const TLayoutParseResult parsed =
        ParseLayoutLines(lines, [this](const std::string& id) { return PluginFor(id) >= 0; });
    report.Error = parsed.Error;
    for (const TLayoutEntry& entry : parsed.Entries) {
        if (const auto* deviceEntry = std::get_if<TLayoutDeviceEntry>(&entry)) {
            if (!deviceEntry->Known) {
                ++report.MissingDevices;
                if (std::find(report.MissingIds.begin(), report.MissingIds.end(),
                              deviceEntry->Id) == report.MissingIds.end()) {
                    report.MissingIds.push_back(deviceEntry->Id);
                }
                continue;
            }
            PlaceDevice(PluginFor(deviceEntry->Id), deviceEntry->X, deviceEntry->Y);
            continue;
        }
        const auto& joinEntry = std::get<TLayoutJoinEntry>(entry);
        if (!JoinEntryFits(joinEntry, static_cast<int>(Devices.size()), [this](int device) {
                return Devices[static_cast<std::size_t>(device)]->GetNumPins();
            })) {
            ++report.SkippedJoins;
            continue;
        }
        Joins.push_back(TJoin{&ChipPins[static_cast<std::size_t>(joinEntry.ChipPin)],
                              Devices[static_cast<std::size_t>(joinEntry.Device)].get(),
                              joinEntry.Pin});
    }
    return report;
}

int TSimulation::BatchSize() const { return velostra::BatchSize(ClockFactor); }

TBatchResult TSimulation::RunBatch(int batch, int breakpoint)
{
    TBatchResult result;
    // Queued device inputs go in one change per device per step; once they are all in, the
    // rest of the batch takes the plain path.
    while (PendingDevices > 0 && result.Executed < batch) {
        ApplyPendingInput();
        Emu->Step();
        PropagateIfPortsChanged(*Emu, PortWatch, Joins);
        ++result.Executed;
        if (Emu->GetPC() == breakpoint) {
            result.AtBreakpoint = true;
            return result;
        }
    }
    if (result.Executed < batch) {
        const TBatchResult rest =
            velostra::RunBatch(*Emu, PortWatch, Joins, batch - result.Executed, breakpoint);
        result.Executed += rest.Executed;
        result.AtBreakpoint = rest.AtBreakpoint;
    }
    return result;
}

void TSimulation::Step()
{
    if (PendingDevices > 0) {
        ApplyPendingInput();
    }
    Emu->Step();
}

void TSimulation::UpdateDevices() { PropagateAndUpdate(*Emu, Joins, Devices); }

bool TSimulation::HasPendingInput() const { return PendingDevices > 0; }

void TSimulation::ClearPendingInput()
{
    for (auto& [device, watch] : InputWatches) {
        watch.Pending.clear();
        watch.Touched = false;
        watch.Sampled = false;
    }
    PendingDevices = 0;
}

std::vector<int> TSimulation::DeviceLevels(TPlugin* device) const
{
    const int count = std::clamp(device->GetNumPins(), 0, MaxSampledPins);
    std::vector<int> levels(static_cast<std::size_t>(count));
    for (int pin = 0; pin < count; ++pin) {
        levels[static_cast<std::size_t>(pin)] = device->GetPin(pin);
    }
    return levels;
}

void TSimulation::SampleDeviceInput(TPlugin* device)
{
    const auto found = InputWatches.find(device);
    if (found == InputWatches.end()) {
        return;
    }
    TInputWatch& watch = found->second;
    std::vector<int> levels = DeviceLevels(device);
    if (watch.Sampled && levels != watch.LastLevels) {
        if (watch.Pending.size() >= MaxPendingChanges) {
            watch.Pending.pop_front();
        }
        watch.Pending.push_back(levels);
    }
    watch.LastLevels = std::move(levels);
    watch.Sampled = true;
    watch.Touched = false;
    CountPending();
}

void TSimulation::ApplyPendingInput()
{
    for (auto& [device, watch] : InputWatches) {
        if (watch.Touched) {
            SampleDeviceInput(device);
        }
    }
    for (auto& [device, watch] : InputWatches) {
        if (watch.Pending.empty()) {
            continue;
        }
        const std::vector<int> levels = std::move(watch.Pending.front());
        watch.Pending.pop_front();
        // Only the pins the chip reads take the device's level, as a propagation pass would.
        for (const TJoin& join : Joins) {
            if (join.Plugin != device || !IsValidJoin(join) ||
                join.Pin >= static_cast<int>(levels.size()) ||
                !IsInputPin(*Emu, join.ChipPin->Index)) {
                continue;
            }
            WriteChipPin(*Emu, join.ChipPin->Index, levels[static_cast<std::size_t>(join.Pin)]);
        }
    }
    CountPending();
}

void TSimulation::CountPending()
{
    PendingDevices = 0;
    for (const auto& [device, watch] : InputWatches) {
        if (!watch.Pending.empty() || watch.Touched) {
            ++PendingDevices;
        }
    }
}

void TSimulation::WatchDevice(TPlugin* device)
{
    InputWatches[device] = TInputWatch{};
    if (device->Panel == nullptr) {
        return;
    }
    device->Panel->installEventFilter(this);
    for (QWidget* child : device->Panel->findChildren<QWidget*>()) {
        child->installEventFilter(this);
    }
}

TPlugin* TSimulation::DeviceOf(QObject* watched) const
{
    for (const auto& device : Devices) {
        for (QObject* object = watched; object != nullptr; object = object->parent()) {
            if (object == device->Panel) {
                return device.get();
            }
        }
    }
    return nullptr;
}

bool TSimulation::eventFilter(QObject* watched, QEvent* event)
{
    if (IsMouseButtonEvent(event)) {
        if (TPlugin* device = DeviceOf(watched)) {
            // The levels before this event include every earlier event's effect; this event's
            // own effect is sampled before the next event or at the next step.
            SampleDeviceInput(device);
            InputWatches[device].Touched = true;
            CountPending();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velostra
