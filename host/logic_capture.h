// The logic analyzer's model, without Qt: the record of every change of the chip's 13 pins and
// their direction (PORTA, PORTB, TRISA, TRISB) with the step it happened at, kept in a ring of
// bounded size with the marks the time axis shows (chip resets, the cut where the oldest changes
// were dropped); and the arithmetic of the view: the time axis, its ticks and units, the
// per-pixel summary the traces are drawn from, cursor times and frequencies.
#pragma once

#include "pic_pins.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace velostra {

// PORTA's pins in bits 0-4, PORTB in 8-15, TRISA in 16-23, TRISB in 24-31: the low half of the
// waveform writer's packed state.
using TPinWord = uint32_t;

constexpr TPinWord PackPinWord(uint8_t portA, uint8_t portB, uint8_t trisA, uint8_t trisB)
{
    return TPinWord{portA & 0x1Fu} | TPinWord{portB} << 8 | TPinWord{trisA} << 16 |
           TPinWord{trisB} << 24;
}
// The bit of chip pin 0-12's level in a TPinWord.
constexpr TPinWord PinLevelBit(int pin)
{
    return TPinWord{1} << (IsPortAPin(pin) ? PortBitOf(pin) : 8 + PortBitOf(pin));
}
// The bit of chip pin 0-12's TRIS bit (1: an input) in a TPinWord.
constexpr TPinWord PinTrisBit(int pin) { return PinLevelBit(pin) << 16; }

struct TLogicChange {
    long long Step = 0; // the engine's step count: the new state holds from this step boundary on
    TPinWord Pins = 0;
    uint8_t W = 0; // W as it stood at the change (W's own changes are not followed)
};

// At least a million changes are kept; the oldest go first.
inline constexpr std::size_t DefaultMaxLogicChanges = std::size_t{1} << 20;
// Reset marks older than the oldest change kept are dropped, and there are never more than this.
inline constexpr std::size_t MaxResetMarks = 4096;

class TLogicCapture {
public:
    explicit TLogicCapture(std::size_t maxChanges = DefaultMaxLogicChanges);

    // Forgets everything and starts at `step` with the state then; that step is time 0.
    void Start(long long step, TPinWord pins, uint8_t w);
    // Forgets everything; nothing is recorded until the next Start.
    void Clear();
    bool Started() const { return IsStarted; }

    // A change at `step` (never before the last one). Ignored before Start.
    void Add(long long step, TPinWord pins, uint8_t w);
    // The chip restarted at `step`.
    void MarkReset(long long step);
    // The run reached `step`: the last state holds up to it.
    void Reach(long long step);

    std::size_t Size() const { return Count; }
    std::size_t Capacity() const { return MaxChanges; }
    // Change `i`, 0 being the oldest kept.
    const TLogicChange& At(std::size_t i) const { return Ring[(Head + i) % MaxChanges]; }
    long long OriginStep() const { return Origin; }
    long long EndStep() const { return End; }
    // Where the record begins: the oldest change kept (the state before it is unknown).
    long long FirstStep() const { return Count == 0 ? Origin : At(0).Step; }
    // Changes dropped to keep the bound; when any were, the time axis marks the cut at FirstStep.
    long long DroppedChanges() const { return Dropped; }
    const std::deque<long long>& Resets() const { return ResetSteps; }

    // The index of the last change at or before `step`, or -1 when there is none.
    long long IndexAt(long long step) const;
    // The index of the first change at or after `step` (Size() when none).
    std::size_t FirstIndexFrom(long long step) const;
    // The state at `step`, or nothing before the record begins or after its end.
    std::optional<TLogicChange> StateAt(long long step) const;
    // The step of the edge of `pin` nearest to `step`, no farther than `maxDistance` steps.
    std::optional<long long> NearestEdge(int pin, long long step, long long maxDistance) const;

private:
    std::size_t MaxChanges = DefaultMaxLogicChanges;
    std::vector<TLogicChange> Ring;
    std::size_t Head = 0; // the oldest change's slot
    std::size_t Count = 0;
    long long Dropped = 0;
    long long Origin = 0;
    long long End = 0;
    bool IsStarted = false;
    std::deque<long long> ResetSteps;
};

// What the traces show in one pixel column, [FirstStep + c x StepsPerPixel, the next column).
struct TLogicColumn {
    bool Known = false;   // the record covers the column (after its first change, up to its end)
    TPinWord Before = 0;  // the state as the column begins
    TPinWord After = 0;   // the state as it ends
    TPinWord Changed = 0; // bits that changed inside the column (a pulse changes them twice)
};

// The columns of a view `width` pixels wide starting at `firstStep`, `stepsPerPixel` each. Costs
// a binary search per column and a look at each change inside the view.
std::vector<TLogicColumn> LogicColumns(const TLogicCapture& capture, double firstStep,
                                       double stepsPerPixel, int width);

// The time axis: which step lies at which pixel, zoomed and panned by the user.
inline constexpr double MinStepsPerPixel = 1.0 / 64; // 64 pixels a step, zoomed in fully
inline constexpr double MaxStepsPerPixel = 1024.0 * 1024 * 1024; // a gigastep a pixel

struct TTimeAxis {
    double FirstStep = 0;      // the step at x = 0
    double StepsPerPixel = 64; // the zoom

    double StepAt(double x) const { return FirstStep + x * StepsPerPixel; }
    double XOf(double step) const { return (step - FirstStep) / StepsPerPixel; }
    // Zooms in (factor < 1) or out (factor > 1) around pixel `x`, which keeps its step; the zoom
    // stays within MinStepsPerPixel and MaxStepsPerPixel.
    void ZoomAt(double x, double factor);
    // Moves the view right by `dx` pixels of the trace (the traces move left).
    void Pan(double dx) { FirstStep += dx * StepsPerPixel; }
    // The view `width` pixels wide ending at `endStep` (following a run).
    void ShowEnd(double endStep, int width) { FirstStep = endStep - width * StepsPerPixel; }
    // Zooms so [firstStep, endStep] fills `width` pixels.
    void Fit(double firstStep, double endStep, int width);
};

enum class TTimeUnit { Ns, Us, Ms, S };

// Nanoseconds in one `unit`, and its symbol ("ns", "us", "ms", "s").
long long UnitNs(TTimeUnit unit);
const char* UnitSymbol(TTimeUnit unit);

// Tick marks at least `minPixels` apart: a spacing of 1, 2 or 5 times a power of ten
// nanoseconds (never below 1 ns), and the unit its labels use: the spacing's, or a larger one
// when a label reaches it (`largestNs`: the largest time labelled), so "946.5 ms", not
// "946500 us".
struct TTickScale {
    long long SpacingNs = 1;
    TTimeUnit Unit = TTimeUnit::Ns;
};
TTickScale TickScale(double nsPerPixel, double minPixels, long long largestNs = 0);

// `ns` in `unit` with no more digits than it needs: "1.5 ms", "400 ns", "0 us", "-2 ms".
std::string TimeText(long long ns, TTimeUnit unit);
// A duration in the largest unit it reaches at least one of: "1 ms", "2.5 us", "400 ns".
std::string DurationText(long long ns);
// A frequency with four significant digits at most, in Hz, kHz or MHz: "1 kHz", "2.5 kHz",
// "333.3 Hz".
std::string FrequencyText(double hz);

// The two cursors' reading: the time between them, and the frequency of a period that long
// ("" when both are on one step).
struct TCursorReading {
    long long DeltaNs = 0;
    std::string Delta;
    std::string Frequency;
};
TCursorReading CursorReading(long long stepA, long long stepB, long long stepNs);

} // namespace velostra
