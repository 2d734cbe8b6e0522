// The logic analyzer's model: the bounded record, lookups and edges, the per-pixel columns the
// traces are drawn from, the time axis, tick units and the cursor reading.
#include "logic_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using velostra::PackPinWord;
using velostra::PinLevelBit;
using velostra::PinTrisBit;
using velostra::TLogicCapture;
using velostra::TPinWord;

constexpr int RA0 = 0;
constexpr int RB0 = 5;
constexpr int RB7 = 12;

// RB0 high when `rb0`, everything an output.
TPinWord Rb0(bool rb0) { return PackPinWord(0, rb0 ? 1 : 0, 0, 0); }

// A square wave on RB0: high from step 100, low from 200, high from 300, ... (`edges` changes
// after the start at 0, low).
TLogicCapture SquareWave(int edges, std::size_t maxChanges = velostra::DefaultMaxLogicChanges)
{
    TLogicCapture capture(maxChanges);
    capture.Start(0, Rb0(false), 0);
    for (int edge = 1; edge <= edges; ++edge) {
        capture.Add(edge * 100, Rb0(edge % 2 == 1), static_cast<uint8_t>(edge));
    }
    capture.Reach(edges * 100 + 50);
    return capture;
}

TEST(LogicCaptureTest, PinBitsFollowThePortAndTrisRegisters)
{
    EXPECT_EQ(PackPinWord(0xFF, 0, 0, 0), 0x1Fu); // PORTA's bits 5-7 are no pins
    EXPECT_EQ(PinLevelBit(RA0), 0x1u);
    EXPECT_EQ(PinLevelBit(RB0), 0x100u);
    EXPECT_EQ(PinLevelBit(RB7), 0x8000u);
    EXPECT_EQ(PinTrisBit(RB7), 0x80000000u);
    EXPECT_EQ(PackPinWord(0, 0, 0x1F, 0x80) & PinTrisBit(RB7), PinTrisBit(RB7));
}

TEST(LogicCaptureTest, TheOldestChangesGoPastTheBoundAndTheCutIsWhereTheRecordBegins)
{
    const TLogicCapture wave = SquareWave(9, 4);
    ASSERT_EQ(wave.Size(), 4u);
    EXPECT_EQ(wave.DroppedChanges(), 6);
    EXPECT_EQ(wave.FirstStep(), 600);
    EXPECT_EQ(wave.OriginStep(), 0);
    for (std::size_t i = 0; i < wave.Size(); ++i) {
        EXPECT_EQ(wave.At(i).Step, 600 + 100 * static_cast<long long>(i));
        EXPECT_EQ(wave.At(i).W, 6 + i);
    }

    // A reset mark goes with the changes before it.
    TLogicCapture capture(4);
    capture.Start(0, Rb0(false), 0);
    capture.Add(100, Rb0(true), 0);
    capture.MarkReset(150);
    capture.Add(200, Rb0(false), 0);
    capture.Add(300, Rb0(true), 0);
    capture.Add(400, Rb0(false), 0);
    EXPECT_EQ(capture.FirstStep(), 100);
    EXPECT_EQ(capture.Resets().size(), 1u);
    capture.Add(500, Rb0(true), 0);
    EXPECT_EQ(capture.FirstStep(), 200);
    EXPECT_TRUE(capture.Resets().empty());
}

TEST(LogicCaptureTest, AMillionChangesAreKept)
{
    TLogicCapture capture;
    capture.Start(0, Rb0(false), 0);
    for (int edge = 1; edge < 1'000'000; ++edge) {
        capture.Add(edge, Rb0(edge % 2 == 1), 0);
    }
    EXPECT_EQ(capture.Size(), 1'000'000u);
    EXPECT_EQ(capture.DroppedChanges(), 0);
}

TEST(LogicCaptureTest, ChangesThatChangeNoPinAndAddsBeforeStartAreNotKept)
{
    TLogicCapture capture;
    capture.Add(5, Rb0(true), 0);
    EXPECT_EQ(capture.Size(), 0u);
    capture.Start(10, Rb0(false), 0);
    capture.Add(20, Rb0(false), 7);
    EXPECT_EQ(capture.Size(), 1u);
    EXPECT_EQ(capture.EndStep(), 20);
}

TEST(LogicCaptureTest, StateAtAStep)
{
    const TLogicCapture capture = SquareWave(3); // low, high at 100, low at 200, high at 300
    struct Case {
        const char* name;
        long long step;
        bool known;
        bool high;
    };
    const Case cases[] = {
        {"before the start", -1, false, false},   {"at the start", 0, true, false},
        {"just before an edge", 99, true, false}, {"on the edge", 100, true, true},
        {"the last change", 300, true, true},     {"the end of the run", 350, true, true},
        {"after the end", 351, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto state = capture.StateAt(c.step);
        ASSERT_EQ(state.has_value(), c.known);
        if (c.known) {
            EXPECT_EQ((state->Pins & PinLevelBit(RB0)) != 0, c.high);
        }
    }
}

TEST(LogicCaptureTest, NearestEdgeOfAPin)
{
    // RB0: low, high at 100, low at 200, high at 300; RA0 rises at 250.
    TLogicCapture capture;
    capture.Start(0, Rb0(false), 0);
    capture.Add(100, Rb0(true), 0);
    capture.Add(200, Rb0(false), 0);
    capture.Add(250, Rb0(false) | PinLevelBit(RA0), 0);
    capture.Add(300, Rb0(true) | PinLevelBit(RA0), 0);
    struct Case {
        const char* name;
        int pin;
        long long step;
        long long reach;
        long long expected; // -1: none
    };
    const Case cases[] = {{"on an edge", RB0, 200, 0, 200},
                          {"the nearer of two", RB0, 240, 100, 200},
                          {"ahead", RB0, 290, 20, 300},
                          {"out of reach", RB0, 150, 49, -1},
                          {"another pin's change is no edge", RB0, 250, 30, -1},
                          {"that pin's own edge", RA0, 260, 30, 250},
                          {"the start is no edge", RB0, 0, 50, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto edge = capture.NearestEdge(c.pin, c.step, c.reach);
        EXPECT_EQ(edge.value_or(-1), c.expected);
    }
}

TEST(LogicCaptureTest, ColumnsSummariseEachPixel)
{
    TLogicCapture capture = SquareWave(3); // RB0: low, high 100, low 200, high 300; end 350
    capture.Add(320, Rb0(false), 0);       // a pulse of 20 steps at 300
    capture.Add(340, Rb0(true), 0);        // and back up at 340
    const TPinWord rb0 = PinLevelBit(RB0);
    struct Case {
        const char* name;
        double firstStep;
        double stepsPerPixel;
        int column;
        bool known;
        bool before;
        bool after;
        bool changed;
    };
    const Case cases[] = {
        {"before the record", -100, 50, 0, false, false, false, false},
        {"the start", -100, 50, 2, true, false, false, false},
        {"a rising edge", 0, 50, 2, true, false, true, true},
        {"a level", 0, 50, 3, true, true, true, false},
        {"a falling edge on the column's first step", 0, 100, 2, true, true, false, true},
        {"a pulse inside a column", 0, 100, 3, true, false, true, true},
        {"after the end", 0, 100, 4, false, true, true, false},
        {"zoomed in: one step is many pixels", 99.5, 0.25, 2, true, false, true, true},
        {"zoomed in: the pixels after the edge", 99.5, 0.25, 3, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto columns = velostra::LogicColumns(capture, c.firstStep, c.stepsPerPixel, 8);
        ASSERT_EQ(columns.size(), 8u);
        const auto& column = columns[static_cast<std::size_t>(c.column)];
        EXPECT_EQ(column.Known, c.known);
        if (c.known) {
            EXPECT_EQ((column.Before & rb0) != 0, c.before);
            EXPECT_EQ((column.After & rb0) != 0, c.after);
            EXPECT_EQ((column.Changed & rb0) != 0, c.changed);
        }
    }
}

TEST(LogicCaptureTest, ZoomKeepsTheStepUnderTheMouseAndStaysInBounds)
{
    struct Case {
        const char* name;
        double stepsPerPixel;
        double factor;
        double expected;
    };
    const Case cases[] = {
        {"in", 100, 0.5, 50},
        {"out", 100, 4, 400},
        {"in past the limit", 1.0 / 32, 0.25, velostra::MinStepsPerPixel},
        {"out past the limit", velostra::MaxStepsPerPixel, 8, velostra::MaxStepsPerPixel}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        velostra::TTimeAxis axis{1000, c.stepsPerPixel};
        const double stepUnderMouse = axis.StepAt(200);
        axis.ZoomAt(200, c.factor);
        EXPECT_DOUBLE_EQ(axis.StepsPerPixel, c.expected);
        EXPECT_DOUBLE_EQ(axis.StepAt(200), stepUnderMouse);
    }
    velostra::TTimeAxis axis{0, 10};
    axis.Pan(30);
    EXPECT_DOUBLE_EQ(axis.FirstStep, 300);
    axis.ShowEnd(5000, 100);
    EXPECT_DOUBLE_EQ(axis.XOf(5000), 100);
    axis.Fit(200, 1200, 500);
    EXPECT_DOUBLE_EQ(axis.XOf(200), 0);
    EXPECT_DOUBLE_EQ(axis.XOf(1200), 500);
}

TEST(LogicCaptureTest, TicksAreOneTwoOrFiveInAUnitTheZoomChooses)
{
    using velostra::TTimeUnit;
    struct Case {
        const char* name;
        double nsPerPixel;
        long long largest;
        long long spacing;
        TTimeUnit unit;
    };
    const Case cases[] = {
        {"below a nanosecond a pixel", 0.001, 0, 1, TTimeUnit::Ns},
        {"10 MHz, a step a pixel", 400, 0, 50'000, TTimeUnit::Us},
        {"just a power of ten", 10, 999, 1'000, TTimeUnit::Us},
        {"a batch across the view", 250'000, 0, 50'000'000, TTimeUnit::Ms},
        {"seconds", 20'000'000, 0, 2'000'000'000, TTimeUnit::S},
        {"the widest", 1e18, 0, 5'000'000'000'000'000'000, TTimeUnit::S},
        {"half milliseconds near a second", 5'000, 948'600'000, 500'000, TTimeUnit::Ms},
        {"nanoseconds ten seconds in", 0.01, 10'000'000'000, 1, TTimeUnit::S}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const velostra::TTickScale scale = velostra::TickScale(c.nsPerPixel, 100, c.largest);
        EXPECT_EQ(scale.SpacingNs, c.spacing);
        EXPECT_EQ(scale.Unit, c.unit);
    }
}

TEST(LogicCaptureTest, TimeDurationAndFrequencyTexts)
{
    using velostra::TTimeUnit;
    struct Case {
        const char* name;
        std::string actual;
        const char* expected;
    };
    const Case cases[] = {
        {"a tick in ms", velostra::TimeText(1'500'000, TTimeUnit::Ms), "1.5 ms"},
        {"zero", velostra::TimeText(0, TTimeUnit::Us), "0 us"},
        {"negative", velostra::TimeText(-2'000'000, TTimeUnit::Ms), "-2 ms"},
        {"every digit kept", velostra::TimeText(1'000'400, TTimeUnit::Ms), "1.0004 ms"},
        {"duration in ns", velostra::DurationText(400), "400 ns"},
        {"duration in us", velostra::DurationText(2'500), "2.5 us"},
        {"duration in s", velostra::DurationText(3'000'000'000), "3 s"},
        {"1 kHz", velostra::FrequencyText(1000), "1 kHz"},
        {"2.5 kHz", velostra::FrequencyText(2500), "2.5 kHz"},
        {"four digits", velostra::FrequencyText(1000.0 / 3), "333.3 Hz"},
        {"MHz", velostra::FrequencyText(2.5e6), "2.5 MHz"},
        {"below 1 Hz", velostra::FrequencyText(0.5), "0.5 Hz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.expected);
    }
}

TEST(LogicCaptureTest, CursorReadingGivesTheTimeBetweenThemAndItsFrequency)
{
    struct Case {
        const char* name;
        long long a;
        long long b;
        long long stepNs;
        const char* delta;
        const char* frequency;
    };
    const Case cases[] = {{"a period of the 4 MHz square wave", 1000, 2000, 1000, "1 ms", "1 kHz"},
                          {"the same at 10 MHz", 1000, 2000, 400, "400 us", "2.5 kHz"},
                          {"B before A", 2000, 1000, 400, "400 us", "2.5 kHz"},
                          {"one step", 7, 8, 400, "400 ns", "2.5 MHz"},
                          {"on one step", 5, 5, 400, "0 ns", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const velostra::TCursorReading reading = velostra::CursorReading(c.a, c.b, c.stepNs);
        EXPECT_EQ(reading.Delta, c.delta);
        EXPECT_EQ(reading.Frequency, c.frequency);
    }
}

} // namespace
