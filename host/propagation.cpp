// Pin propagation along the joins.
#include "propagation.h"

namespace velostra {

bool IsInputPin(const CPicEmu& emu, int index)
{
    const uint8_t tris = IsPortAPin(index) ? emu.GetTrisA() : emu.GetTrisB();
    return ((tris >> PortBitOf(index)) & 1u) != 0;
}

bool ReadChipPin(const CPicEmu& emu, int index)
{
    // No port bit behind other indexes; shifting by them would be undefined.
    if (!IsChipPin(index)) {
        return false;
    }
    const uint8_t port = IsPortAPin(index) ? emu.GetPortA() : emu.GetPortB();
    return ((port >> PortBitOf(index)) & 1u) != 0;
}

void WriteChipPin(CPicEmu& emu, int index, int value)
{
    const int low8 = static_cast<uint8_t>(value);
    if (IsPortAPin(index)) {
        emu.SetPortABit(low8, PortBitOf(index));
    } else {
        emu.SetPortBBit(low8, PortBitOf(index));
    }
}

bool IsValidJoin(const TJoin& join)
{
    return join.ChipPin != nullptr && join.Plugin != nullptr && IsChipPin(join.ChipPin->Index) &&
           join.Pin >= 0 && join.Pin < join.Plugin->GetNumPins();
}

std::vector<TWire> CompileWires(const std::vector<TJoin>& joins)
{
    // A join that names no pin of its device (say, from a hand-edited layout file) is never
    // passed on to the device.
    std::vector<TWire> wires;
    wires.reserve(joins.size());
    for (const TJoin& join : joins) {
        if (!IsValidJoin(join)) {
            continue;
        }
        const int index = join.ChipPin->Index;
        wires.push_back(TWire{join.Plugin, join.Pin, index,
                              static_cast<uint8_t>(1u << PortBitOf(index)), !IsPortAPin(index)});
    }
    return wires;
}

void PropagateWires(CPicEmu& emu, const std::vector<TWire>& wires)
{
    // TRIS never changes during a pass, and an output pin's level is never written by it, so
    // both are read once; input pins are written through the emulator as they are visited.
    const uint8_t trisA = emu.GetTrisA();
    const uint8_t trisB = emu.GetTrisB();
    const uint8_t portA = emu.GetPortA();
    const uint8_t portB = emu.GetPortB();
    for (const TWire& wire : wires) {
        if (((wire.PortB ? trisB : trisA) & wire.Mask) != 0) {
            const int low8 = static_cast<uint8_t>(wire.Device->GetPin(wire.Pin));
            const int bit = PortBitOf(wire.ChipPin);
            if (wire.PortB) {
                emu.SetPortBBit(low8, bit);
            } else {
                emu.SetPortABit(low8, bit);
            }
        } else {
            wire.Device->SetPin(wire.Pin, ((wire.PortB ? portB : portA) & wire.Mask) != 0 ? 1 : 0);
        }
    }
}

void PropagatePins(CPicEmu& emu, const std::vector<TJoin>& joins)
{
    PropagateWires(emu, CompileWires(joins));
}

void PropagateIfPortsChanged(CPicEmu& emu, TPortWatch& watch, const std::vector<TJoin>& joins)
{
    PropagateIfPortsChanged(emu, watch, CompileWires(joins));
}

void PropagateAndUpdate(CPicEmu& emu, const std::vector<TWire>& wires,
                        const std::vector<std::unique_ptr<TPlugin>>& devices)
{
    PropagateWires(emu, wires);
    for (const std::unique_ptr<TPlugin>& device : devices) {
        device->Update();
    }
}

void PropagateAndUpdate(CPicEmu& emu, const std::vector<TJoin>& joins,
                        const std::vector<std::unique_ptr<TPlugin>>& devices)
{
    PropagateAndUpdate(emu, CompileWires(joins), devices);
}

} // namespace velostra
