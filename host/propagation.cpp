// Pin propagation along the joins.
#include "propagation.h"

#include <cstdint>

namespace velostra {
namespace {

constexpr int PortAPinCount = 5; // RA0-RA4; RB0-RB7 follow as indexes 5-12

bool IsPortA(int index) { return index < PortAPinCount; }

int PortBit(int index) { return IsPortA(index) ? index : index - PortAPinCount; }

// A TRIS bit of 1 makes the pin an input, driven by the device.
bool IsInput(const CPicEmu& emu, int index)
{
    const uint8_t tris = IsPortA(index) ? emu.GetTrisA() : emu.GetTrisB();
    return ((tris >> PortBit(index)) & 1u) != 0;
}

} // namespace

bool ReadChipPin(const CPicEmu& emu, int index)
{
    // No port bit behind other indexes; shifting by them would be undefined.
    if (index < 0 || index >= ChipPinCount) {
        return false;
    }
    const uint8_t port = IsPortA(index) ? emu.GetPortA() : emu.GetPortB();
    return ((port >> PortBit(index)) & 1u) != 0;
}

void WriteChipPin(CPicEmu& emu, int index, int value)
{
    const int low8 = static_cast<uint8_t>(value);
    if (IsPortA(index)) {
        emu.SetPortABit(low8, PortBit(index));
    } else {
        emu.SetPortBBit(low8, PortBit(index));
    }
}

bool IsValidJoin(const TJoin& join)
{
    return join.ChipPin != nullptr && join.Plugin != nullptr && join.ChipPin->Index >= 0 &&
           join.ChipPin->Index < ChipPinCount && join.Pin >= 0 &&
           join.Pin < join.Plugin->GetNumPins();
}

void PropagatePins(CPicEmu& emu, const std::vector<TJoin>& joins)
{
    for (const TJoin& join : joins) {
        // A join that names no pin of its device (say, from a hand-edited layout file) is
        // never passed on to the device.
        if (!IsValidJoin(join)) {
            continue;
        }
        const int index = join.ChipPin->Index;
        if (IsInput(emu, index)) {
            WriteChipPin(emu, index, join.Plugin->GetPin(join.Pin));
        } else {
            join.Plugin->SetPin(join.Pin, ReadChipPin(emu, index) ? 1 : 0);
        }
    }
}

void PropagateAndUpdate(CPicEmu& emu, const std::vector<TJoin>& joins,
                        const std::vector<std::unique_ptr<TPlugin>>& devices)
{
    PropagatePins(emu, joins);
    for (const std::unique_ptr<TPlugin>& device : devices) {
        device->Update();
    }
}

} // namespace velostra
