// Pin propagation between the chip's port registers and the placed devices, along the joins.
// The direction bits decide who drives: an input pin takes the device's level, an output pin
// drives the device. Plain functions over the emulator and the layout lists, no Qt.
#pragma once

#include "layout_records.h"
#include "pic_emu.h"
#include "pic_pins.h"

#include <cstdint>

#include <memory>
#include <vector>

namespace velostra {

// The PORTA and PORTB bytes seen at the last check. Both start at 0 and are never reset, not on
// chip reset and not when the layout changes.
struct TPortWatch {
    int LastPortA = 0;
    int LastPortB = 0;
};

// The level of chip pin `index` (0-12) as stored in its port register; false for other indexes.
bool ReadChipPin(const CPicEmu& emu, int index);

// Sets chip pin `index` when the low 8 bits of `value` equal 1 and clears it otherwise. Other
// indexes than 0-12 change nothing.
void WriteChipPin(CPicEmu& emu, int index, int value);

// Whether chip pin `index` (0-12) is an input now: its TRIS bit is 1.
bool IsInputPin(const CPicEmu& emu, int index);

// A join propagation can follow: both ends present, the chip pin index 0-12 and the device pin
// within 0..GetNumPins()-1. Joins are checked when they are created or loaded.
bool IsValidJoin(const TJoin& join);

// A valid join as propagation walks it: the device, its pin, and the chip pin's port and bit.
struct TWire {
    TPlugin* Device = nullptr;
    int Pin = 0;
    int ChipPin = 0;
    uint8_t Mask = 0; // the chip pin's bit in its port and TRIS registers
    bool PortB = false;
};

// The valid joins of `joins`, in list order.
std::vector<TWire> CompileWires(const std::vector<TJoin>& joins);

// One pass over the wires in list order: an input pin takes the device's GetPin, an output pin
// is passed to the device's SetPin. An input joined to several devices ends with the last one.
void PropagateWires(CPicEmu& emu, const std::vector<TWire>& wires);

// One pass over the joins in list order: an input pin takes the device's GetPin, an output pin
// is passed to the device's SetPin. An input joined to several devices ends with the last one.
// Joins that are not valid are skipped.
void PropagatePins(CPicEmu& emu, const std::vector<TJoin>& joins);

// Runs a pass only when PORTA or PORTB differs from the last check; otherwise it costs two
// byte reads and two compares. Called after every instruction of a batch.
inline void PropagateIfPortsChanged(CPicEmu& emu, TPortWatch& watch,
                                    const std::vector<TWire>& wires)
{
    const int portA = emu.GetPortA();
    const int portB = emu.GetPortB();
    if (portA == watch.LastPortA && portB == watch.LastPortB) {
        return;
    }
    watch.LastPortA = portA;
    watch.LastPortB = portB;
    PropagateWires(emu, wires);
}

// The same check over joins, compiling them for the pass.
void PropagateIfPortsChanged(CPicEmu& emu, TPortWatch& watch, const std::vector<TJoin>& joins);

// An unconditional pass, then Update on every device in placement order, so displays change
// once per batch however often SetPin ran.
void PropagateAndUpdate(CPicEmu& emu, const std::vector<TWire>& wires,
                        const std::vector<std::unique_ptr<TPlugin>>& devices);
void PropagateAndUpdate(CPicEmu& emu, const std::vector<TJoin>& joins,
                        const std::vector<std::unique_ptr<TPlugin>>& devices);

} // namespace velostra
