// The chip pins of the layout.
#include "layout_records.h"

namespace velostra {

std::array<TChipPin, ChipPinCount> MakeChipPins()
{
    std::array<TChipPin, ChipPinCount> pins{};
    for (int i = 0; i < ChipPinCount; ++i) {
        pins[static_cast<size_t>(i)] = TChipPin{i <= 4 ? 30 * i + 42 : 30 * i + 92, 50, i};
    }
    return pins;
}

} // namespace velostra
