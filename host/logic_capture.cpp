// The logic analyzer's record, its per-pixel summary and the time axis arithmetic.
#include "logic_capture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace velostra {

namespace {

// Steps beyond this are clamped when a view's fractional steps are turned into whole ones.
constexpr double StepLimit = 4.0e18;
// The widest tick spacing: 5 x 10^18 ns still fits a long long.
constexpr long long MaxTickSpacingNs = 5'000'000'000'000'000'000LL;

long long CeilStep(double step)
{
    return static_cast<long long>(std::ceil(std::clamp(step, -StepLimit, StepLimit)));
}

// "1500000" over 1000000 as "1.5": the whole part, then the remainder's digits without the
// trailing zeros.
std::string DecimalText(long long value, long long divisor)
{
    const bool negative = value < 0;
    const unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(value)
                                                  : static_cast<unsigned long long>(value);
    const auto unit = static_cast<unsigned long long>(divisor);
    std::string text = negative ? "-" : "";
    text += std::to_string(magnitude / unit);
    unsigned long long rest = magnitude % unit;
    if (rest != 0) {
        std::string digits;
        for (unsigned long long place = unit / 10; place > 0; place /= 10) {
            digits += static_cast<char>('0' + rest / place);
            rest %= place;
        }
        digits.erase(digits.find_last_not_of('0') + 1);
        text += '.' + digits;
    }
    return text;
}

} // namespace

TLogicCapture::TLogicCapture(std::size_t maxChanges)
    : MaxChanges(std::max<std::size_t>(maxChanges, 1))
{
}

void TLogicCapture::Start(long long step, TPinWord pins, uint8_t w)
{
    Clear();
    IsStarted = true;
    Origin = step;
    End = step;
    Add(step, pins, w);
}

void TLogicCapture::Clear()
{
    Ring.clear();
    Head = 0;
    Count = 0;
    Dropped = 0;
    Origin = 0;
    End = 0;
    IsStarted = false;
    ResetSteps.clear();
}

void TLogicCapture::Add(long long step, TPinWord pins, uint8_t w)
{
    if (!IsStarted) {
        return;
    }
    if (Count > 0) {
        const TLogicChange& last = At(Count - 1);
        step = std::max(step, last.Step);
        if (last.Pins == pins) {
            End = std::max(End, step);
            return;
        }
    }
    const TLogicChange change{step, pins, w};
    if (Count < MaxChanges) {
        if (Ring.size() < MaxChanges) {
            Ring.push_back(change);
        } else {
            Ring[(Head + Count) % MaxChanges] = change;
        }
        ++Count;
    } else {
        Ring[Head] = change;
        Head = (Head + 1) % MaxChanges;
        ++Dropped;
        while (!ResetSteps.empty() && ResetSteps.front() < FirstStep()) {
            ResetSteps.pop_front();
        }
    }
    End = std::max(End, step);
}

void TLogicCapture::MarkReset(long long step)
{
    if (!IsStarted) {
        return;
    }
    ResetSteps.push_back(step);
    if (ResetSteps.size() > MaxResetMarks) {
        ResetSteps.pop_front();
    }
    End = std::max(End, step);
}

void TLogicCapture::Reach(long long step)
{
    if (IsStarted) {
        End = std::max(End, step);
    }
}

long long TLogicCapture::IndexAt(long long step) const
{
    // The first change after `step`, less one.
    std::size_t low = 0;
    std::size_t high = Count;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (At(middle).Step <= step) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return static_cast<long long>(low) - 1;
}

std::size_t TLogicCapture::FirstIndexFrom(long long step) const
{
    std::size_t low = 0;
    std::size_t high = Count;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (At(middle).Step < step) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

std::optional<TLogicChange> TLogicCapture::StateAt(long long step) const
{
    if (Count == 0 || step < FirstStep() || step > End) {
        return std::nullopt;
    }
    return At(static_cast<std::size_t>(IndexAt(step)));
}

std::optional<long long> TLogicCapture::NearestEdge(int pin, long long step,
                                                    long long maxDistance) const
{
    if (!IsChipPin(pin) || Count < 2) {
        return std::nullopt;
    }
    const TPinWord bit = PinLevelBit(pin);
    const auto isEdge = [&](std::size_t i) {
        return i > 0 && ((At(i).Pins ^ At(i - 1).Pins) & bit) != 0;
    };
    std::optional<long long> best;
    const auto consider = [&](std::size_t i) {
        const long long distance = std::llabs(At(i).Step - step);
        if (distance <= maxDistance && (!best || distance < std::llabs(*best - step))) {
            best = At(i).Step;
        }
    };
    for (std::size_t i = FirstIndexFrom(step); i < Count && At(i).Step - step <= maxDistance; ++i) {
        if (isEdge(i)) {
            consider(i);
            break;
        }
    }
    for (long long i = IndexAt(step);
         i >= 0 && step - At(static_cast<std::size_t>(i)).Step <= maxDistance; --i) {
        if (isEdge(static_cast<std::size_t>(i))) {
            consider(static_cast<std::size_t>(i));
            break;
        }
    }
    return best;
}

std::vector<TLogicColumn> LogicColumns(const TLogicCapture& capture, double firstStep,
                                       double stepsPerPixel, int width)
{
    std::vector<TLogicColumn> columns(static_cast<std::size_t>(std::max(width, 0)));
    if (capture.Size() == 0 || columns.empty()) {
        return columns;
    }
    const double first = static_cast<double>(capture.FirstStep());
    const double end = static_cast<double>(capture.EndStep());
    // Column c holds the changes at whole steps s with begin <= s < next begin.
    const long long begin = CeilStep(firstStep);
    const long long before = capture.IndexAt(begin - 1);
    TPinWord state = capture.At(static_cast<std::size_t>(std::max(before, 0LL))).Pins;
    std::size_t next = capture.FirstIndexFrom(begin);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const double left = firstStep + static_cast<double>(c) * stepsPerPixel;
        const long long stop = CeilStep(left + stepsPerPixel);
        TLogicColumn& column = columns[c];
        column.Known = left + stepsPerPixel > first && left <= end;
        column.Before = state;
        while (next < capture.Size() && capture.At(next).Step < stop) {
            const TPinWord pins = capture.At(next).Pins;
            column.Changed |= pins ^ state;
            state = pins;
            ++next;
        }
        column.After = state;
    }
    return columns;
}

void TTimeAxis::ZoomAt(double x, double factor)
{
    const double step = StepAt(x);
    StepsPerPixel = std::clamp(StepsPerPixel * factor, MinStepsPerPixel, MaxStepsPerPixel);
    FirstStep = step - x * StepsPerPixel;
}

void TTimeAxis::Fit(double firstStep, double endStep, int width)
{
    const double span = std::max(endStep - firstStep, 1.0);
    StepsPerPixel = std::clamp(span / std::max(width, 1), MinStepsPerPixel, MaxStepsPerPixel);
    FirstStep = firstStep;
}

long long UnitNs(TTimeUnit unit)
{
    switch (unit) {
    case TTimeUnit::Us:
        return 1'000;
    case TTimeUnit::Ms:
        return 1'000'000;
    case TTimeUnit::S:
        return 1'000'000'000;
    case TTimeUnit::Ns:
        break;
    }
    return 1;
}

const char* UnitSymbol(TTimeUnit unit)
{
    switch (unit) {
    case TTimeUnit::Us:
        return "us";
    case TTimeUnit::Ms:
        return "ms";
    case TTimeUnit::S:
        return "s";
    case TTimeUnit::Ns:
        break;
    }
    return "ns";
}

namespace {

TTimeUnit UnitFor(long long ns)
{
    const unsigned long long magnitude =
        ns < 0 ? 0ULL - static_cast<unsigned long long>(ns) : static_cast<unsigned long long>(ns);
    if (magnitude >= 1'000'000'000ULL) {
        return TTimeUnit::S;
    }
    if (magnitude >= 1'000'000ULL) {
        return TTimeUnit::Ms;
    }
    if (magnitude >= 1'000ULL) {
        return TTimeUnit::Us;
    }
    return TTimeUnit::Ns;
}

} // namespace

TTickScale TickScale(double nsPerPixel, double minPixels, long long largestNs)
{
    const double wanted = std::max(nsPerPixel * minPixels, 1.0);
    long long spacing = MaxTickSpacingNs;
    for (long long power = 1;; power *= 10) {
        const std::array<long long, 3> candidates = {power, 2 * power, 5 * power};
        const auto found = std::find_if(candidates.begin(), candidates.end(), [&](long long value) {
            return static_cast<double>(value) >= wanted;
        });
        if (found != candidates.end()) {
            spacing = *found;
            break;
        }
        if (power >= MaxTickSpacingNs / 5) {
            break;
        }
    }
    return TTickScale{spacing, std::max(UnitFor(spacing), UnitFor(largestNs))};
}

std::string TimeText(long long ns, TTimeUnit unit)
{
    return DecimalText(ns, UnitNs(unit)) + ' ' + UnitSymbol(unit);
}

std::string DurationText(long long ns) { return TimeText(ns, UnitFor(ns)); }

std::string FrequencyText(double hz)
{
    double value = hz;
    const char* unit = "Hz";
    if (hz >= 1e6) {
        value = hz / 1e6;
        unit = "MHz";
    } else if (hz >= 1e3) {
        value = hz / 1e3;
        unit = "kHz";
    }
    const int magnitude = value > 0 ? static_cast<int>(std::floor(std::log10(value))) : 0;
    const int decimals = std::clamp(3 - magnitude, 0, 9);
    std::array<char, 48> text{};
    std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
    std::string result = text.data();
    if (result.find('.') != std::string::npos) {
        result.erase(result.find_last_not_of('0') + 1);
        if (result.back() == '.') {
            result.pop_back();
        }
    }
    return result + ' ' + unit;
}

TCursorReading CursorReading(long long stepA, long long stepB, long long stepNs)
{
    TCursorReading reading;
    reading.DeltaNs = std::llabs(stepB - stepA) * stepNs;
    reading.Delta = DurationText(reading.DeltaNs);
    if (reading.DeltaNs > 0) {
        reading.Frequency = FrequencyText(1e9 / static_cast<double>(reading.DeltaNs));
    }
    return reading;
}

} // namespace velostra
