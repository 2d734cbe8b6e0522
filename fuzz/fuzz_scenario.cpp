// Fuzz target: scenario file text through the YAML reader. Nothing may escape it but a false
// with a message and a line; a scenario it accepts holds only steps the runner can carry out
// (pins 0-12, levels 0 or 1, durations within their bound at every clock speed).
#include "clock_speed.h"
#include "scenario.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

constexpr long long MaxDurationNs = 1'000'000'000'000'000;
constexpr long long MaxDurationSteps = 1'000'000'000'000'000;
constexpr int ChipPins = 13;

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

void CheckDuration(const velostra::TDuration& duration)
{
    if (duration.InSteps) {
        Require(duration.Steps >= 0 && duration.Steps <= MaxDurationSteps, "steps in bound");
    } else {
        Require(duration.Nanoseconds >= 0 && duration.Nanoseconds <= MaxDurationNs,
                "time in bound");
    }
    for (const auto& speed : velostra::ClockSpeeds) {
        Require(velostra::DurationSteps(duration, speed.StepNs) >= 0, "whole steps, never less");
    }
}

} // namespace

// AddressSanitizer records the call stack of every allocation. yaml-cpp's parser recurses with
// the input's structure, so nearly every input brings new stacks: at the default depth of 30
// frames the sanitizer's stack store grew without end (1.2 GB after 2.4 M inputs) and storing
// them cost more than the parse (1000 inputs/s, 3400 with two frames). Two frames still name
// the allocation site; replay a report with ASAN_OPTIONS=malloc_context_size=30 for the rest.
extern "C" const char* __asan_default_options() { return "malloc_context_size=2"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    velostra::TScenario scenario;
    velostra::TScenarioError error;
    if (!velostra::ReadScenario(text, scenario, error)) {
        Require(!error.Message.empty(), "a refused scenario says why");
        Require(error.Line >= 0, "the error's line is a line number");
        return 0;
    }
    Require(scenario.ClockSpeed >= -1 &&
                scenario.ClockSpeed < static_cast<int>(velostra::ClockSpeeds.size()),
            "clock speed is one of the table");
    for (const velostra::TScenarioStep& step : scenario.Steps) {
        Require(step.Line >= 1, "every step has its line");
        CheckDuration(step.Duration);
        switch (step.Action) {
        case velostra::TScenarioAction::Poke:
        case velostra::TScenarioAction::ExpectPin:
            Require(step.Pin >= 0 && step.Pin < ChipPins, "a pin step names a chip pin");
            Require(step.Value == 0 || step.Value == 1, "a pin level is 0 or 1");
            break;
        case velostra::TScenarioAction::Click:
        case velostra::TScenarioAction::Press:
        case velostra::TScenarioAction::Release:
            Require(step.Device >= 0, "a device step names a device");
            break;
        default:
            break;
        }
        Require(velostra::ScenarioActionName(step.Action) != nullptr, "every step has a name");
    }
    return 0;
}
