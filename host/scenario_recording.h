// The scenario recorder's model, without Qt: the mouse presses and releases a user makes on device
// panels during a recording, each with the step it reached the engine and the step its level
// change reached the chip, the chip resets, and the scenario file (velostra-run's YAML) that
// replays them from a fresh chip to the same pins and registers.
#pragma once

#include "device_mouse.h"

#include <map>
#include <string>
#include <vector>

namespace velostra {

enum class TRecordedKind { Press, Release, Reset };

struct TRecordedAction {
    TRecordedKind Kind = TRecordedKind::Press;
    long long ArrivedStep = 0;  // steps since the recording began when the engine saw it
    long long ReachedStep = -1; // when its level change reached the chip; -1: it changed none
    TDeviceMouse Mouse;         // Press, Release
};

struct TPinExpectation {
    int Pin = 0; // chip pin 0-12
    int Value = 0;
};

struct TRegisterExpectation {
    int Address = 0; // file register
    int Value = 0;
    std::string Name; // the program's name for it, written as a comment
};

// What the scenario file says beside the recorded actions.
struct TScenarioEnding {
    std::string Name;                  // the scenario's name
    std::string ClockMHz;              // the clock line's value, "10"
    std::string Model;                 // the model line's value, "silicon"; none when empty
    std::vector<std::string> Comments; // lines of the file's opening comment
    long long StopStep = 0;            // steps since the recording began when it stopped
    std::vector<TPinExpectation> Pins;
    std::vector<TRegisterExpectation> Registers;
};

class TScenarioRecording {
public:
    // Forgets what was recorded and starts at engine step `step`.
    void Start(long long step);
    void Stop() { IsRecording = false; }
    bool Recording() const { return IsRecording; }

    // Engine events, in the order the engine reports them; ignored while not recording. A press
    // on a device already held down by another button, and a release that matches no recorded
    // press, cannot be written as scenario steps: they are counted in Skipped.
    void Mouse(long long step, const TDeviceMouse& mouse);
    void InputReached(long long step, long long inputId);
    void Reset(long long step);

    // Steps since the recording began at engine step `step`.
    long long Elapsed(long long step) const { return step - StartStep; }
    const std::vector<TRecordedAction>& Actions() const { return List; }
    int Skipped() const { return SkippedInputs; }

    // Where each action goes in the scenario, in steps since the start, in file order: the step
    // its level change reached the chip (or, changing none, the step it arrived), never before
    // an earlier action of its device; a reset where it happened. Returns indexes into Actions()
    // with their steps.
    struct TPlacement {
        std::size_t Action = 0;
        long long Step = 0;
    };
    std::vector<TPlacement> Placements() const;

    // The scenario file: clock, the actions separated by "run: N steps", a last run up to the
    // stop, then the expectations.
    std::string ScenarioText(const TScenarioEnding& ending) const;

private:
    bool IsRecording = false;
    long long StartStep = 0;
    std::vector<TRecordedAction> List;
    std::map<long long, std::size_t> ActionOfInput; // engine input id -> index in List
    std::map<int, TMouseButton> Held;               // devices with a recorded press, by button
    int SkippedInputs = 0;
};

// `text` as a double-quoted YAML scalar.
std::string YamlQuoted(const std::string& text);

} // namespace velostra
