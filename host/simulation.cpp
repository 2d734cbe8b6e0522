// The simulation engine shared by the window and velostra-run.
#include "simulation.h"

#include "hex_file.h"
#include "layout_file.h"
#include "pic_emu.h"
#include "pic_registers.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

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

// The 1-based line of the `n`th device entry whose Id is known: the Id line that follows
// "[Plugins]" or the previous entry's three lines.
int DeviceEntryLine(const std::vector<std::string>& lines, int n,
                    const std::function<bool(const std::string&)>& isKnown)
{
    bool inPlugins = false;
    int seen = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == LayoutPluginsHeader) {
            inPlugins = true;
        } else if (lines[i] == LayoutJoinsHeader || lines[i] == LayoutEndHeader) {
            inPlugins = false;
        } else if (inPlugins) {
            if (isKnown(lines[i]) && ++seen == n) {
                return static_cast<int>(i) + 1;
            }
            i += 2;
        }
    }
    return static_cast<int>(lines.size());
}

// PORTA, PORTB, TRISA and TRISB in one word, to see whether any of them changed.
uint32_t PinsState(const CPicEmu& emu)
{
    return uint32_t{emu.GetPortA()} | uint32_t{emu.GetPortB()} << 8 |
           uint32_t{emu.GetTrisA()} << 16 | uint32_t{emu.GetTrisB()} << 24;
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

std::string MissingIdsText(const std::vector<std::string>& missingIds)
{
    constexpr std::size_t Shown = 5;
    std::string text;
    for (std::size_t i = 0; i < missingIds.size() && i < Shown; ++i) {
        if (i > 0) {
            text += i + 1 == missingIds.size() ? " and " : ", ";
        }
        text += missingIds[i];
    }
    if (missingIds.size() > Shown) {
        text += " and " + std::to_string(missingIds.size() - Shown) + " more";
    }
    return text;
}

std::vector<std::string> LayoutLoadMessages(const TLayoutLoadReport& report)
{
    std::vector<std::string> messages;
    if (report.NotALayout) {
        messages.push_back(report.Error);
        return messages;
    }
    if (!report.MissingIds.empty()) {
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
    : Emu(std::make_unique<CPicEmu>()), LayoutParent(layoutParent), Pins(MakeChipPins())
{
}

TSimulation::~TSimulation()
{
    // Devices go before the engine's event filter does.
    JoinList.clear();
    Wires.clear();
    Frames.clear();
    InputWatches.clear();
    DeviceList.clear();
}

void TSimulation::LoadProgram(const std::vector<std::string>& programWords)
{
    LoadProgramIntoEmu(programWords, *Emu);
    ProgramWords = programWords;
    Quiet.reset();
    QuietTris.reset();
    QuietStop = -1;
    QuietTrisStop = -1;
    NotifyIfPinsChanged();
    for (TRunObserver* observer : Observers) {
        observer->ChipReset(Steps);
    }
}

void TSimulation::SetPlugins(std::vector<TCreatePluginObjectFunc> createFuncs,
                             std::vector<TGetPluginInfoFunc> infoFuncs)
{
    Creators = std::move(createFuncs);
    Infos = std::move(infoFuncs);
}

int TSimulation::PluginFor(const std::string& id) const
{
    int found = -1;
    for (std::size_t i = 0; i < Infos.size(); ++i) {
        if (Infos[i]().Id == id) {
            found = static_cast<int>(i);
        }
    }
    return found;
}

TPlugin* TSimulation::AddDevice(TPlugin* device, bool watchInput)
{
    auto container = std::make_unique<TPluginContainer>();
    container->Plugin = device;
    UpdateFrame(*container);
    Frames.push_back(std::move(container));
    if (watchInput) {
        WatchDevice(device);
    }
    return device;
}

TPlugin* TSimulation::PlaceDevice(int plugin, int left, int top)
{
    TPlugin* device = Creators[static_cast<std::size_t>(plugin)](LayoutParent);
    DeviceList.emplace_back(device);
    device->MoveTo(left, top);
    return AddDevice(device, true);
}

TPlugin* TSimulation::AdoptDevice(std::unique_ptr<TPlugin> device)
{
    TPlugin* adopted = device.get();
    DeviceList.push_back(std::move(device));
    return AddDevice(adopted, true);
}

void TSimulation::UpdateFrame(TPluginContainer& container)
{
    const TPlugin& device = *container.Plugin;
    container.Bounds = DeviceFrame(DeviceImagePosition(device, ImageOffset), device.Width,
                                   device.Height, MoveIconHeight);
}

void TSimulation::MoveDevice(TPlugin* device, int left, int top)
{
    device->MoveTo(left, top);
    for (const auto& container : Frames) {
        if (container->Plugin == device) {
            UpdateFrame(*container);
        }
    }
}

void TSimulation::DeleteDevice(TPlugin* device)
{
    const auto deviceAt =
        std::find_if(DeviceList.begin(), DeviceList.end(),
                     [device](const auto& entry) { return entry.get() == device; });
    if (deviceAt == DeviceList.end()) {
        return;
    }
    const auto containerAt = std::find_if(Frames.begin(), Frames.end(), [device](const auto& entry) {
        return entry->Plugin == device;
    });
    std::erase_if(JoinList, [device](const TJoin& entry) { return entry.Plugin == device; });
    CompileWires();
    InputWatches.erase(device);
    CountPending();
    DeviceList.erase(deviceAt);
    if (containerAt != Frames.end()) {
        Frames.erase(containerAt);
    }
}

bool TSimulation::AddJoin(int chipPin, TPlugin* device, int pin)
{
    if (!IsChipPin(chipPin)) {
        return false;
    }
    const TJoin join{&Pins[static_cast<std::size_t>(chipPin)], device, pin};
    const bool placed = std::any_of(DeviceList.begin(), DeviceList.end(),
                                    [device](const auto& entry) { return entry.get() == device; });
    if (!placed || !IsValidJoin(join)) {
        return false;
    }
    JoinList.push_back(join);
    CompileWires();
    return true;
}

void TSimulation::RemoveJoin(int index)
{
    if (index < 0 || index >= static_cast<int>(JoinList.size())) {
        return;
    }
    JoinList.erase(JoinList.begin() + index);
    CompileWires();
}

void TSimulation::CompileWires() { Wires = velostra::CompileWires(JoinList); }

void TSimulation::ClearLayout()
{
    JoinList.clear();
    Wires.clear();
    Frames.clear();
    InputWatches.clear();
    PendingDevices = 0;
    DeviceList.clear();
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

    // Each Id is looked up once, whatever the number of entries naming it.
    std::unordered_map<std::string, int> pluginOf;
    const auto lookUp = [&](const std::string& id) {
        const auto found = pluginOf.find(id);
        return found != pluginOf.end() ? found->second : pluginOf.emplace(id, PluginFor(id)).first->second;
    };
    const TLayoutParseResult parsed =
        ParseLayoutLines(lines, [&](const std::string& id) { return lookUp(id) >= 0; });
    // Only devices with a plug-in become widgets; those are bounded.
    const auto devices =
        std::count_if(parsed.Entries.begin(), parsed.Entries.end(), [](const auto& entry) {
            const auto* device = std::get_if<TLayoutDeviceEntry>(&entry);
            return device != nullptr && device->Known;
        });
    if (devices > MaxLayoutDevices) {
        report.NotALayout = true;
        const auto known = [&](const std::string& id) { return lookUp(id) >= 0; };
        report.Error = "Error in Layout File, line " +
                       std::to_string(DeviceEntryLine(lines, MaxLayoutDevices + 1, known)) +
                       ": more than " + std::to_string(MaxLayoutDevices) +
                       " devices; a layout holds at most " + std::to_string(MaxLayoutDevices);
        return report;
    }

    ClearLayout();
    report.Error = parsed.Error;
    std::unordered_set<std::string> missing;
    // The file's device list, a missing plug-in's entry holding no device.
    std::vector<TPlugin*> fileDevices;
    for (const TLayoutEntry& entry : parsed.Entries) {
        if (const auto* deviceEntry = std::get_if<TLayoutDeviceEntry>(&entry)) {
            if (!deviceEntry->Known) {
                ++report.MissingDevices;
                if (missing.insert(deviceEntry->Id).second) {
                    report.MissingIds.push_back(deviceEntry->Id);
                }
                fileDevices.push_back(nullptr);
                continue;
            }
            fileDevices.push_back(
                PlaceDevice(lookUp(deviceEntry->Id), deviceEntry->X, deviceEntry->Y));
            continue;
        }
        const auto& joinEntry = std::get<TLayoutJoinEntry>(entry);
        const auto deviceAt = [&](int device) { return fileDevices[static_cast<std::size_t>(device)]; };
        if (!JoinEntryFits(joinEntry, static_cast<int>(fileDevices.size()), [&](int device) {
                return deviceAt(device) == nullptr ? 0 : deviceAt(device)->GetNumPins();
            })) {
            ++report.SkippedJoins;
            continue;
        }
        JoinList.push_back(TJoin{&Pins[static_cast<std::size_t>(joinEntry.ChipPin)],
                                 deviceAt(joinEntry.Device), joinEntry.Pin});
    }
    CompileWires();
    return report;
}

int TSimulation::BatchSize() const { return velostra::BatchSize(Clock); }

void TSimulation::AddObserver(TRunObserver* observer)
{
    if (std::find(Observers.begin(), Observers.end(), observer) != Observers.end()) {
        return;
    }
    Observers.push_back(observer);
    if (observer->StepInterest() != TStepInterest::None) {
        StepObservers.push_back(observer);
    }
    EveryStepObserved = EveryStepObserved || observer->StepInterest() == TStepInterest::EveryStep;
    VectorWritesObserved =
        VectorWritesObserved || observer->StepInterest() == TStepInterest::VectorWrites;
    NotifiedPins = PinsState(*Emu);
}

void TSimulation::RemoveObserver(TRunObserver* observer)
{
    std::erase(Observers, observer);
    std::erase(StepObservers, observer);
    EveryStepObserved = std::any_of(StepObservers.begin(), StepObservers.end(), [](auto* entry) {
        return entry->StepInterest() == TStepInterest::EveryStep;
    });
    VectorWritesObserved =
        std::any_of(StepObservers.begin(), StepObservers.end(), [](auto* entry) {
            return entry->StepInterest() == TStepInterest::VectorWrites;
        });
}

void TSimulation::NotifyIfPinsChanged()
{
    if (Observers.empty()) {
        return;
    }
    const uint32_t pins = PinsState(*Emu);
    if (pins == NotifiedPins) {
        return;
    }
    NotifiedPins = pins;
    for (TRunObserver* observer : Observers) {
        observer->PinsChanged(Steps, *Emu);
    }
}

void TSimulation::PortCheck()
{
    PropagateIfPortsChanged(*Emu, PortWatch, Wires);
    NotifyIfPinsChanged();
}

int TSimulation::StepOnce()
{
    // The silicon model counts its time in instruction cycles, as its Run does; the simple
    // model (whose cycle count stays 0) in steps.
    const uint64_t cyclesBefore = Emu->GetCycleCount();
    Emu->Step();
    const auto cycles = static_cast<int>(Emu->GetCycleCount() - cyclesBefore);
    const int units = cycles > 0 ? cycles : 1;
    Steps += units;
    return units;
}

int TSimulation::SingleStep(bool portCheck)
{
    if (PendingDevices > 0) {
        ApplyPendingInput();
        // A level from a click may last a single step: observers see it at this boundary, and
        // may end the run there.
        NotifyIfPinsChanged();
        if (StopWanted) {
            return 0;
        }
    }
    if (EveryStepObserved) {
        for (TRunObserver* observer : StepObservers) {
            observer->BeforeStep(Steps, *Emu);
        }
    }
    const int units = StepOnce();
    if (portCheck) {
        PortCheck();
    } else {
        NotifyIfPinsChanged();
    }
    for (TRunObserver* observer : StepObservers) {
        observer->StepExecuted(Steps, *Emu);
    }
    return units;
}

int TSimulation::RunObservedSteps(int count, int stop)
{
    // The simple model's steps need no cycle count: its Step is the whole cost of a step here.
    const bool countCycles = Emu->GetModel() == TChipModel::Silicon;
    int executed = 0;
    while (executed < count) {
        for (TRunObserver* observer : StepObservers) {
            observer->BeforeStep(Steps, *Emu);
        }
        if (countCycles) {
            executed += StepOnce();
        } else {
            Emu->Step();
            ++Steps;
            ++executed;
        }
        PropagateIfPortsChanged(*Emu, PortWatch, Wires);
        if (PinsState(*Emu) != NotifiedPins) {
            NotifyIfPinsChanged();
        }
        for (TRunObserver* observer : StepObservers) {
            observer->StepExecuted(Steps, *Emu);
        }
        if (Emu->GetPC() == stop || StopWanted || PendingDevices > 0) {
            break;
        }
    }
    return executed;
}

int TSimulation::QuietExit(int stop)
{
    // The quiet stretches follow the simple model's rules; in the silicon model INDF may write
    // any register and the watchdog may restart the chip, so every step is looked at.
    if (Emu->GetModel() == TChipModel::Silicon) {
        return TQuietRegions::Unbounded;
    }
    // Observers of TRIS alone let W writes run at full speed; the stop address is a way out.
    std::unique_ptr<TQuietRegions>& regions = VectorWritesObserved ? Quiet : QuietTris;
    int& regionsStop = VectorWritesObserved ? QuietStop : QuietTrisStop;
    if (!regions || regionsStop != stop) {
        regions = std::make_unique<TQuietRegions>(ProgramWords, VectorWritesObserved, stop);
        regionsStop = stop;
    }
    return regions->ExitFrom(Emu->GetPC(),
                             (Emu->GetFileRegister(Reg::Status) & StatusBit::RP0) != 0,
                             (Emu->GetFileRegister(Reg::Intcon) & IntconBit::GIE) != 0);
}

TBatchResult TSimulation::RunBatch(int batch, int stop)
{
    TBatchResult result;
    StopWanted = false;
    const bool watchPorts = !Wires.empty() || !Observers.empty();
    while (result.Executed < batch) {
        const int left = batch - result.Executed;
        // Queued device inputs go in one change per device per step, and observers that look
        // at steps see them one by one; everything else runs at full speed.
        bool single = PendingDevices > 0 || EveryStepObserved;
        int quietExit = TQuietRegions::Unbounded;
        if (!single && !StepObservers.empty()) {
            quietExit = QuietExit(stop);
            single = quietExit == TQuietRegions::Unbounded;
        }
        if (EveryStepObserved && PendingDevices == 0) {
            result.Executed += RunObservedSteps(left, stop);
        } else if (single) {
            result.Executed += SingleStep(true);
        } else {
            // The emulator runs until the first step after which the port check would find a
            // change, the PC is on the stop address or the quiet stretch's exit, or the batch is
            // done; the steps in between would have found nothing. With no joins and no
            // observers a pass changes nothing, so only the last step's ports matter.
            const int until = quietExit >= 0 ? quietExit : stop;
            const int executed = watchPorts ? Emu->Run(left, until, PortWatch.LastPortA,
                                                       PortWatch.LastPortB)
                                            : Emu->Run(left, until);
            result.Executed += executed;
            Steps += executed;
            PortCheck();
            for (TRunObserver* observer : StepObservers) {
                observer->StepExecuted(Steps, *Emu);
            }
        }
        if (Emu->GetPC() == stop) {
            result.AtBreakpoint = true;
            break;
        }
        if (StopWanted) {
            result.StopRequested = true;
            break;
        }
    }
    StopWanted = false;
    return result;
}

bool TSimulation::Advance(long long count, int stop)
{
    const long long batch = std::max(1, BatchSize());
    const long long target = Steps + count;
    while (Steps < target) {
        const long long batchEnd = (Steps / batch + 1) * batch;
        const long long chunkEnd = std::min(target, batchEnd);
        const TBatchResult result = RunBatch(static_cast<int>(chunkEnd - Steps), stop);
        // A two-cycle instruction may end the batch one cycle past its end.
        if (Steps >= batchEnd) {
            UpdateDevices();
        }
        // A stop asked for during the device update (a device changed a pin) ends the run too.
        if (result.AtBreakpoint || result.StopRequested || std::exchange(StopWanted, false)) {
            return true;
        }
    }
    return false;
}

void TSimulation::Step() { SingleStep(false); }

void TSimulation::UpdateDevices()
{
    PropagateAndUpdate(*Emu, Wires, DeviceList);
    NotifyIfPinsChanged();
    for (TRunObserver* observer : Observers) {
        observer->BatchEnded(Steps, *Emu);
    }
}

void TSimulation::ResetChip()
{
    Emu->Reset();
    for (TRunObserver* observer : Observers) {
        observer->ChipReset(Steps);
    }
    NotifyIfPinsChanged();
}

void TSimulation::Poke(int pin, int value)
{
    WriteChipPin(*Emu, pin, value);
    NotifyIfPinsChanged();
}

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
        // The change is the last mouse event's doing.
        watch.Pending.push_back({levels, watch.InputId});
        watch.InputId = 0;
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
        const std::vector<int> levels = std::move(watch.Pending.front().Levels);
        const long long inputId = watch.Pending.front().InputId;
        watch.Pending.pop_front();
        if (inputId != 0) {
            for (TRunObserver* observer : Observers) {
                observer->DeviceInputReached(Steps, inputId);
            }
        }
        // Only the pins the chip reads take the device's level, as a propagation pass would.
        for (const TWire& wire : Wires) {
            if (wire.Device != device || wire.Pin >= static_cast<int>(levels.size()) ||
                !IsInputPin(*Emu, wire.ChipPin)) {
                continue;
            }
            WriteChipPin(*Emu, wire.ChipPin, levels[static_cast<std::size_t>(wire.Pin)]);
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
    for (const auto& device : DeviceList) {
        for (QObject* object = watched; object != nullptr; object = object->parent()) {
            if (object == device->Panel) {
                return device.get();
            }
        }
    }
    return nullptr;
}

long long TSimulation::ReportMouse(TPlugin* device, QObject* watched, const QEvent* event)
{
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    TDeviceMouse report;
    switch (mouse->button()) {
    case Qt::LeftButton:
        report.Button = TMouseButton::Left;
        break;
    case Qt::RightButton:
        report.Button = TMouseButton::Right;
        break;
    case Qt::MiddleButton:
        report.Button = TMouseButton::Middle;
        break;
    default:
        return 0;
    }
    const auto found = std::find_if(DeviceList.begin(), DeviceList.end(),
                                    [device](const auto& entry) { return entry.get() == device; });
    report.Device = static_cast<int>(found - DeviceList.begin());
    QPoint at = mouse->position().toPoint();
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr && widget != device->Panel) {
        at = widget->mapTo(device->Panel, at);
    }
    report.X = at.x();
    report.Y = at.y();
    report.Press = event->type() != QEvent::MouseButtonRelease;
    // A child that ignores the event passes a copy to its parent: the same press, told once.
    const TToldMouse told{report, static_cast<int>(event->type()), mouse->timestamp(), Steps};
    const TDeviceMouse& last = ToldMouse.Mouse;
    if (told.Step == ToldMouse.Step && told.Type == ToldMouse.Type &&
        told.Timestamp == ToldMouse.Timestamp && report.Device == last.Device &&
        report.X == last.X && report.Y == last.Y && report.Button == last.Button) {
        return last.Id;
    }
    report.Id = ++LastInputId;
    ToldMouse = told;
    ToldMouse.Mouse.Id = report.Id;
    for (TRunObserver* observer : Observers) {
        observer->DeviceMouse(Steps, report);
    }
    return report.Id;
}

bool TSimulation::eventFilter(QObject* watched, QEvent* event)
{
    if (IsMouseButtonEvent(event)) {
        if (TPlugin* device = DeviceOf(watched)) {
            // The levels before this event include every earlier event's effect; this event's
            // own effect is sampled before the next event or at the next step.
            SampleDeviceInput(device);
            TInputWatch& watch = InputWatches[device];
            watch.Touched = true;
            watch.InputId = ReportMouse(device, watched, event);
            CountPending();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velostra
