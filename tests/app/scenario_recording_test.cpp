// The scenario recorder's model: where each recorded input goes in the scenario, the inputs a
// scenario cannot express, the file text, and that velostra-run's reader takes it (and names the
// line of a fault in a hand-edited copy).
#include "scenario.h"
#include "scenario_recording.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using velostra::TDeviceMouse;
using velostra::TMouseButton;
using velostra::TScenarioRecording;

constexpr long long Start = 1000; // the engine's step when the recording began

TDeviceMouse Mouse(long long id, int device, bool press, TMouseButton button = TMouseButton::Left)
{
    return TDeviceMouse{id, device, 10 + device, 20, button, press};
}

// One engine event: a mouse event arriving at `arrived` (relative), reaching the chip at
// `reached` (-1: never), or a reset.
struct TEvent {
    bool Reset;
    long long Arrived;
    TDeviceMouse Input;
    long long Reached;
};

TScenarioRecording Record(const std::vector<TEvent>& events)
{
    TScenarioRecording recording;
    recording.Start(Start);
    for (const TEvent& event : events) {
        if (event.Reset) {
            recording.Reset(Start + event.Arrived);
        } else {
            recording.Mouse(Start + event.Arrived, event.Input);
        }
    }
    for (const TEvent& event : events) {
        if (!event.Reset && event.Reached >= 0) {
            recording.InputReached(Start + event.Reached, event.Input.Id);
        }
    }
    return recording;
}

TEST(ScenarioRecordingTest, EachInputGoesWhereItReachedTheChipInItsDevicesOrder)
{
    struct Case {
        const char* name;
        std::vector<TEvent> events;
        std::vector<std::pair<std::size_t, long long>> placements; // action, step
    };
    const Case cases[] = {
        {"a click between batches: press and release a step apart",
         {{false, 50, Mouse(1, 0, true), 50}, {false, 50, Mouse(2, 0, false), 51}},
         {{0, 50}, {1, 51}}},
        {"clicks queued while paused reach one step after another",
         {{false, 7, Mouse(1, 0, true), 9},
          {false, 7, Mouse(2, 0, false), 10},
          {false, 7, Mouse(3, 1, true), 9}},
         {{0, 9}, {2, 9}, {1, 10}}},
        {"an input that changes no pin stays where it arrived, after its device's earlier ones",
         {{false, 5, Mouse(1, 0, true), 8},
          {false, 6, Mouse(2, 0, false), -1},
          {false, 6, Mouse(3, 1, true), -1}},
         {{2, 6}, {0, 8}, {1, 8}}},
        {"a reset stays where it happened; inputs before it keep their order",
         {{false, 20, Mouse(1, 0, true), 20},
          {true, 20, {}, -1},
          {false, 30, Mouse(2, 0, false), 30}},
         {{0, 20}, {1, 20}, {2, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TScenarioRecording recording = Record(c.events);
        std::vector<std::pair<std::size_t, long long>> placements;
        for (const auto& placement : recording.Placements()) {
            placements.emplace_back(placement.Action, placement.Step);
        }
        EXPECT_EQ(placements, c.placements);
    }
}

TEST(ScenarioRecordingTest, InputsAScenarioCannotExpressAreCountedNotWritten)
{
    struct Case {
        const char* name;
        std::vector<TDeviceMouse> inputs;
        std::size_t recorded;
        int skipped;
    };
    const Case cases[] = {
        {"press and release", {Mouse(1, 0, true), Mouse(2, 0, false)}, 2, 0},
        {"a release without a press", {Mouse(1, 0, false)}, 0, 1},
        {"a second button on a held device, and its release",
         {Mouse(1, 0, true), Mouse(2, 0, true, TMouseButton::Right),
          Mouse(3, 0, false, TMouseButton::Right), Mouse(4, 0, false)},
         2,
         2},
        {"two devices held at once", {Mouse(1, 0, true), Mouse(2, 1, true)}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TScenarioRecording recording;
        recording.Start(0);
        for (const TDeviceMouse& input : c.inputs) {
            recording.Mouse(3, input);
        }
        EXPECT_EQ(recording.Actions().size(), c.recorded);
        EXPECT_EQ(recording.Skipped(), c.skipped);
    }
    TScenarioRecording stopped;
    stopped.Start(0);
    stopped.Stop();
    stopped.Mouse(1, Mouse(1, 0, true));
    stopped.Reset(2);
    EXPECT_TRUE(stopped.Actions().empty());
}

velostra::TScenarioEnding Ending()
{
    velostra::TScenarioEnding ending;
    ending.Name = "clicks: \"two\"";
    ending.ClockMHz = "4";
    ending.Comments = {"Recorded in a test."};
    ending.StopStep = 60;
    ending.Pins = {{0, 1}, {5, 0}};
    ending.Registers = {{0x0C, 0x03, "count"}};
    return ending;
}

const char* const ExpectedText =
    "# Recorded in a test.\n"
    "name: \"clicks: \\\"two\\\"\"\n"
    "clock: 4\n"
    "steps:\n"
    "  - run: 50 steps\n"
    "  - press: {device: 0, x: 10, y: 20}                # reaches the chip at step 50\n"
    "  - run: 1 step\n"
    "  - release: {device: 0}                            # reaches the chip at step 51\n"
    "  - press: {device: 1, x: 11, y: 20, button: right} # changes no pin\n"
    "  - run: 2 steps\n"
    "  - reset\n"
    "  - run: 7 steps\n"
    "  - expect-pin: {pin: RA0, value: 1}\n"
    "  - expect-pin: {pin: RB0, value: 0}\n"
    "  - expect-register: {address: 0x0C, value: 0x03}   # count\n";

TEST(ScenarioRecordingTest, TheScenarioTextRunsFromStepToStepAndEndsWithTheExpectations)
{
    const TScenarioRecording recording =
        Record({{false, 50, Mouse(1, 0, true), 50},
                {false, 50, Mouse(2, 0, false), 51},
                {false, 51, Mouse(3, 1, true, TMouseButton::Right), -1},
                {true, 53, {}, -1}});
    EXPECT_EQ(recording.ScenarioText(Ending()), ExpectedText);

    // velostra-run's reader takes it as written.
    velostra::TScenario scenario;
    velostra::TScenarioError error;
    ASSERT_TRUE(velostra::ReadScenario(ExpectedText, scenario, error))
        << error.Line << ": " << error.Message;
    EXPECT_EQ(scenario.Name, "clicks: \"two\"");
    EXPECT_EQ(scenario.ClockSpeed, 1);
    ASSERT_EQ(scenario.Steps.size(), 11u);
    long long steps = 0;
    for (const velostra::TScenarioStep& step : scenario.Steps) {
        if (step.Action == velostra::TScenarioAction::Run) {
            ASSERT_TRUE(step.Duration.InSteps);
            steps += step.Duration.Steps;
        }
    }
    EXPECT_EQ(steps, 60);
    EXPECT_EQ(scenario.Steps[3].Action, velostra::TScenarioAction::Release);
    EXPECT_EQ(scenario.Steps[3].X, 10);
    EXPECT_EQ(scenario.Steps[4].Button, velostra::TScenarioButton::Right);

    // A recording made on the silicon model replays on it.
    velostra::TScenarioEnding silicon = Ending();
    silicon.Model = "silicon";
    const std::string siliconText = recording.ScenarioText(silicon);
    EXPECT_NE(siliconText.find("\nclock: 4\nmodel: silicon\nsteps:\n"), std::string::npos);
    ASSERT_TRUE(velostra::ReadScenario(siliconText, scenario, error)) << error.Message;
    EXPECT_EQ(scenario.Model, 1);
}

TEST(ScenarioRecordingTest, AHandEditedRecordingNamesTheLineOfItsFault)
{
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"a misspelt unit", "run: 2 steps", "run: 2 stepz", 10, "bad duration"},
        {"a release with its press removed",
         "  - press: {device: 0, x: 10, y: 20}                # reaches the chip at step 50\n", "",
         7, "release of device 0 without a press"},
        {"a pin that does not exist", "pin: RB0", "pin: RB8", 14, "no chip pin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = ExpectedText;
        const std::size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::string(c.from).size(), c.to);
        velostra::TScenario scenario;
        velostra::TScenarioError error;
        ASSERT_FALSE(velostra::ReadScenario(text, scenario, error));
        EXPECT_EQ(error.Line, c.line);
        EXPECT_NE(error.Message.find(c.message), std::string::npos) << error.Message;
    }
}

TEST(ScenarioRecordingTest, YamlQuotingKeepsEveryCharacter)
{
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {{"plain", "session"},
                          {"colon and hash", "a: b # c"},
                          {"quotes and backslashes", "say \"hi\" \\ there"},
                          {"a new line", "two\nlines"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string yaml =
            "name: " + velostra::YamlQuoted(c.text) + "\nsteps:\n  - run: 1 step\n";
        velostra::TScenario scenario;
        velostra::TScenarioError error;
        ASSERT_TRUE(velostra::ReadScenario(yaml, scenario, error)) << error.Message;
        EXPECT_EQ(scenario.Name, c.text);
    }
}

} // namespace
