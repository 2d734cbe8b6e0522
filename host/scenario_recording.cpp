// The recorded actions, where they go in the scenario, and the scenario text.
#include "scenario_recording.h"

#include "pic_pins.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace velostra {

namespace {

// The column the comments after a step line start at, so they line up.
constexpr std::size_t CommentColumn = 52;

const char* ButtonName(TMouseButton button)
{
    switch (button) {
    case TMouseButton::Right:
        return "right";
    case TMouseButton::Middle:
        return "middle";
    case TMouseButton::Left:
        break;
    }
    return "left";
}

std::string Hex2(int value)
{
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "0x%02X", value & 0xFF);
    return text.data();
}

// A comment may not run onto a new line.
std::string OneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

std::string StepLine(const std::string& step, const std::string& comment)
{
    std::string line = "  - " + step;
    if (!comment.empty()) {
        line.resize(std::max(line.size() + 1, CommentColumn), ' ');
        line += "# " + OneLine(comment);
    }
    return line + '\n';
}

std::string RunLine(long long steps)
{
    return StepLine("run: " + std::to_string(steps) + (steps == 1 ? " step" : " steps"), "");
}

} // namespace

std::string YamlQuoted(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (static_cast<unsigned char>(c) < 0x20) {
            quoted += ' ';
        } else {
            quoted += c;
        }
    }
    return quoted + '"';
}

void TScenarioRecording::Start(long long step)
{
    IsRecording = true;
    StartStep = step;
    List.clear();
    ActionOfInput.clear();
    Held.clear();
    SkippedInputs = 0;
}

void TScenarioRecording::Mouse(long long step, const TDeviceMouse& mouse)
{
    if (!IsRecording) {
        return;
    }
    const auto held = Held.find(mouse.Device);
    if (mouse.Press ? held != Held.end() : held == Held.end() || held->second != mouse.Button) {
        ++SkippedInputs;
        return;
    }
    if (mouse.Press) {
        Held[mouse.Device] = mouse.Button;
    } else {
        Held.erase(held);
    }
    TRecordedAction action;
    action.Kind = mouse.Press ? TRecordedKind::Press : TRecordedKind::Release;
    action.ArrivedStep = Elapsed(step);
    action.Mouse = mouse;
    ActionOfInput[mouse.Id] = List.size();
    List.push_back(action);
}

void TScenarioRecording::InputReached(long long step, long long inputId)
{
    const auto found = ActionOfInput.find(inputId);
    if (!IsRecording || found == ActionOfInput.end()) {
        return;
    }
    List[found->second].ReachedStep = Elapsed(step);
    ActionOfInput.erase(found);
}

void TScenarioRecording::Reset(long long step)
{
    if (!IsRecording) {
        return;
    }
    TRecordedAction action;
    action.Kind = TRecordedKind::Reset;
    action.ArrivedStep = Elapsed(step);
    List.push_back(action);
}

std::vector<TScenarioRecording::TPlacement> TScenarioRecording::Placements() const
{
    std::vector<TPlacement> placements;
    placements.reserve(List.size());
    std::map<int, long long> lastOfDevice;
    for (std::size_t i = 0; i < List.size(); ++i) {
        const TRecordedAction& action = List[i];
        long long step = action.ArrivedStep;
        if (action.Kind != TRecordedKind::Reset) {
            if (action.ReachedStep >= 0) {
                step = action.ReachedStep;
            }
            long long& last = lastOfDevice[action.Mouse.Device];
            step = std::max(step, last);
            last = step;
        }
        placements.push_back({i, step});
    }
    // Ties keep the order the actions arrived in.
    std::stable_sort(placements.begin(), placements.end(),
                     [](const TPlacement& a, const TPlacement& b) { return a.Step < b.Step; });
    return placements;
}

std::string TScenarioRecording::ScenarioText(const TScenarioEnding& ending) const
{
    std::string text;
    for (const std::string& comment : ending.Comments) {
        text += "# " + OneLine(comment) + '\n';
    }
    text += "name: " + YamlQuoted(ending.Name) + '\n';
    text += "clock: " + ending.ClockMHz + '\n';
    if (!ending.Model.empty()) {
        text += "model: " + ending.Model + '\n';
    }
    text += "steps:\n";
    long long at = 0;
    for (const TPlacement& placement : Placements()) {
        const TRecordedAction& action = List[placement.Action];
        if (placement.Step > at) {
            text += RunLine(placement.Step - at);
            at = placement.Step;
        }
        const TDeviceMouse& mouse = action.Mouse;
        const std::string device = "device: " + std::to_string(mouse.Device);
        const std::string reached = action.ReachedStep >= 0 ? "reaches the chip at step " +
                                                                  std::to_string(action.ReachedStep)
                                                            : "changes no pin";
        switch (action.Kind) {
        case TRecordedKind::Press: {
            std::string step = "press: {" + device + ", x: " + std::to_string(mouse.X) +
                               ", y: " + std::to_string(mouse.Y);
            if (mouse.Button != TMouseButton::Left) {
                step += std::string(", button: ") + ButtonName(mouse.Button);
            }
            text += StepLine(step + "}", reached);
            break;
        }
        case TRecordedKind::Release:
            text += StepLine("release: {" + device + "}", reached);
            break;
        case TRecordedKind::Reset:
            text += StepLine("reset", "");
            break;
        }
    }
    if (ending.StopStep > at) {
        text += RunLine(ending.StopStep - at);
    }
    for (const TPinExpectation& pin : ending.Pins) {
        text += StepLine(std::string("expect-pin: {pin: ") + ChipPinName(pin.Pin) +
                             ", value: " + std::to_string(pin.Value) + "}",
                         "");
    }
    for (const TRegisterExpectation& reg : ending.Registers) {
        text += StepLine("expect-register: {address: " + Hex2(reg.Address) +
                             ", value: " + Hex2(reg.Value) + "}",
                         reg.Name);
    }
    return text;
}

} // namespace velostra
