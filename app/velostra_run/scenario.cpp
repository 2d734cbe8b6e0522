// The scenario reader: yaml-cpp parses the text, this file checks every key and value and turns
// the steps into TScenarioStep records, reporting the first fault with its line.
#include "scenario.h"

#include "clock_speed.h"
#include "cod_file.h"
#include "hex_file.h"
#include "pic_pins.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace velostra {

namespace {

// Durations above this are refused: about eleven days of simulated time, or 10^15 steps.
constexpr long long MaxDurationNs = 1'000'000'000'000'000;
constexpr long long MaxDurationSteps = 1'000'000'000'000'000;
constexpr int MaxFileRegister = 0xFE;
constexpr int MaxEepromAddress = 0x3F;
constexpr int MaxProgramAddress = 0x1FFF;
constexpr int MaxByte = 0xFF;
constexpr int MaxCoordinate = 1'000'000;
// A pin toggled by every instruction at 10 MHz changes at 1.25 MHz; no frequency check needs more.
constexpr double MaxFrequencyHz = 10'000'000;
// Nesting deeper than this is refused before yaml-cpp sees it: its parser recurses per level.
constexpr int MaxNesting = 64;

struct TReadFailure {
    int Line = 0;
    std::string Message;
};

[[noreturn]] void Fail(int line, std::string message)
{
    throw TReadFailure{line, std::move(message)};
}

int LineOf(const YAML::Node& node) { return node.Mark().line >= 0 ? node.Mark().line + 1 : 1; }

std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Decimal, 0x hexadecimal or 0b binary, without sign.
bool ParseWhole(std::string_view text, long long& value)
{
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'b' || text[1] == 'B')) {
        base = 2;
        text.remove_prefix(2);
    }
    if (text.empty() || text[0] == '-' || text[0] == '+') {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size();
}

// "1000", "2.5": digits with an optional fraction, no sign or exponent.
bool ParseDecimal(std::string_view text, double& value)
{
    const std::size_t dot = text.find('.');
    const auto digits = [](std::string_view part) {
        return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        });
    };
    if (!digits(text.substr(0, dot)) ||
        (dot != std::string_view::npos && !digits(text.substr(dot + 1)))) {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// "250us", "1.5 ms", "2000 steps": a number, optional blanks, a unit.
bool ParseDuration(std::string_view text, TDuration& duration)
{
    std::size_t numberEnd = 0;
    while (numberEnd < text.size() &&
           (std::isdigit(static_cast<unsigned char>(text[numberEnd])) || text[numberEnd] == '.')) {
        ++numberEnd;
    }
    const std::string_view number = text.substr(0, numberEnd);
    std::string_view unit = text.substr(numberEnd);
    while (!unit.empty() && unit.front() == ' ') {
        unit.remove_prefix(1);
    }
    if (number.empty() || number.front() == '.' || number.back() == '.') {
        return false;
    }
    const std::string unitText = Lower(unit);
    if (unitText == "steps" || unitText == "step") {
        long long steps = 0;
        if (number.find('.') != std::string_view::npos || !ParseWhole(number, steps) ||
            steps > MaxDurationSteps) {
            return false;
        }
        duration = TDuration{true, steps, 0};
        return true;
    }
    static const std::pair<const char*, long long> units[] = {
        {"ns", 1}, {"us", 1'000}, {"ms", 1'000'000}, {"s", 1'000'000'000}};
    const auto found = std::find_if(std::begin(units), std::end(units),
                                    [&](const auto& entry) { return unitText == entry.first; });
    if (found == std::end(units)) {
        return false;
    }
    // Whole and fractional digits, converted exactly: the result must be whole nanoseconds.
    const std::size_t dot = number.find('.');
    const std::string_view whole = number.substr(0, dot);
    const std::string_view fraction =
        dot == std::string_view::npos ? std::string_view() : number.substr(dot + 1);
    if (fraction.find('.') != std::string_view::npos || whole.size() > 16) {
        return false;
    }
    long long wholeValue = 0;
    if (!ParseWhole(whole, wholeValue) || wholeValue > MaxDurationNs / found->second) {
        return false;
    }
    long long nanoseconds = wholeValue * found->second;
    long long scale = found->second;
    for (const char digit : fraction) {
        if (scale == 1) {
            if (digit != '0') {
                return false; // finer than a nanosecond
            }
            continue;
        }
        scale /= 10;
        nanoseconds += (digit - '0') * scale;
    }
    if (nanoseconds > MaxDurationNs) {
        return false;
    }
    duration = TDuration{false, 0, nanoseconds};
    return true;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// The text of a scalar node, or a failure naming what was expected.
std::string ScalarOf(const YAML::Node& node, const std::string& what)
{
    if (!node.IsScalar()) {
        Fail(LineOf(node), what + " must be a single value");
    }
    return node.Scalar();
}

long long WholeOf(const YAML::Node& node, const std::string& what, long long low, long long high)
{
    const std::string text = ScalarOf(node, what);
    long long value = 0;
    if (!ParseWhole(text, value) || value < low || value > high) {
        Fail(LineOf(node), what + " must be a whole number from " + std::to_string(low) + " to " +
                               std::to_string(high) + ", not " + Quoted(text));
    }
    return value;
}

int IntOf(const YAML::Node& node, const std::string& what, int low, int high)
{
    return static_cast<int>(WholeOf(node, what, low, high));
}

TDuration DurationOf(const YAML::Node& node, const std::string& what)
{
    const std::string text = ScalarOf(node, what);
    TDuration duration;
    if (!ParseDuration(text, duration)) {
        Fail(LineOf(node),
             "bad duration " + Quoted(text) + " for " + what +
                 ": use a number with ns, us, ms, s or steps, e.g. 5ms or 2000 steps");
    }
    return duration;
}

int PinOf(const YAML::Node& node, const std::string& what)
{
    const std::string text = ScalarOf(node, what);
    const int pin = ChipPinIndex(text);
    if (pin < 0) {
        Fail(LineOf(node), "no chip pin " + Quoted(text) + ": pins are RA0-RA4 and RB0-RB7");
    }
    return pin;
}

// A name as gpasm spells symbols: letters, digits, '_', '.' and '?', not starting with a digit.
std::string SymbolOf(const YAML::Node& node, const std::string& what)
{
    const std::string text = ScalarOf(node, what);
    const auto symbolChar = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.' || c == '?';
    };
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0])) != 0 ||
        !std::all_of(text.begin(), text.end(), symbolChar)) {
        Fail(LineOf(node), what + " must be a symbol of the program, not " + Quoted(text));
    }
    return text;
}

double FrequencyOf(const YAML::Node& node, const std::string& what)
{
    const std::string text = ScalarOf(node, what);
    double hz = 0;
    if (!ParseDecimal(text, hz) || hz <= 0 || hz > MaxFrequencyHz) {
        Fail(LineOf(node),
             what + " must be a number of hertz above 0 and up to 10000000, not " + Quoted(text));
    }
    return hz;
}

// "1%", "0.5 %": a share of the expected frequency, below 100 %.
double ToleranceOf(const YAML::Node& node, const std::string& what)
{
    const std::string text = ScalarOf(node, what);
    std::string_view number(text);
    double percent = -1;
    if (!number.empty() && number.back() == '%') {
        number.remove_suffix(1);
        while (!number.empty() && number.back() == ' ') {
            number.remove_suffix(1);
        }
        if (!ParseDecimal(number, percent)) {
            percent = -1;
        }
    }
    if (percent < 0 || percent >= 100) {
        Fail(LineOf(node),
             what + " must be a percentage from 0% to below 100%, e.g. 1%, not " + Quoted(text));
    }
    return percent;
}

// The edits that turn one name into the other (Levenshtein distance), for suggestions.
std::size_t EditDistance(std::string_view a, std::string_view b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The keys of one step's map, each checked against the step's allowed keys.
class TArguments {
public:
    TArguments(const YAML::Node& node, const std::string& action,
               std::initializer_list<const char*> allowed)
        : Action(action), StepLine(LineOf(node))
    {
        if (!node.IsMap()) {
            Fail(StepLine, action + " needs a map of " + KeyList(allowed) + ", e.g. {" +
                               *allowed.begin() + ": ...}");
        }
        for (const auto& entry : node) {
            const std::string key = ScalarOf(entry.first, "a key");
            if (std::find_if(allowed.begin(), allowed.end(),
                             [&](const char* name) { return key == name; }) == allowed.end()) {
                Fail(LineOf(entry.first), "unknown key " + Quoted(key) + " in " + action +
                                              " (expected " + KeyList(allowed) + ")");
            }
            if (!Values.emplace(key, entry.second).second) {
                Fail(LineOf(entry.first), "duplicate key " + Quoted(key) + " in " + action);
            }
        }
    }

    bool Has(const std::string& key) const { return Values.count(key) != 0; }

    const YAML::Node& Required(const std::string& key) const
    {
        const auto found = Values.find(key);
        if (found == Values.end()) {
            Fail(StepLine, Action + " needs " + key);
        }
        return found->second;
    }

    std::string What(const std::string& key) const { return Action + " " + key; }

private:
    static std::string KeyList(std::initializer_list<const char*> keys)
    {
        std::string list;
        for (const char* key : keys) {
            list += (list.empty() ? "" : ", ") + std::string(key);
        }
        return list;
    }

    std::string Action;
    int StepLine = 0;
    std::map<std::string, YAML::Node> Values;
};

TScenarioButton ButtonOf(const YAML::Node& node, const std::string& what)
{
    const std::string text = Lower(ScalarOf(node, what));
    if (text == "left") {
        return TScenarioButton::Left;
    }
    if (text == "right") {
        return TScenarioButton::Right;
    }
    if (text == "middle") {
        return TScenarioButton::Middle;
    }
    Fail(LineOf(node), what + " must be left, right or middle, not " + Quoted(text));
}

struct TPress {
    int X = 0;
    int Y = 0;
    TScenarioButton Button = TScenarioButton::Left;
};

constexpr std::pair<const char*, TScenarioAction> ActionNames[] = {
    {"run", TScenarioAction::Run},
    {"click", TScenarioAction::Click},
    {"press", TScenarioAction::Press},
    {"release", TScenarioAction::Release},
    {"poke", TScenarioAction::Poke},
    {"run-until", TScenarioAction::RunUntil},
    {"expect-pin", TScenarioAction::ExpectPin},
    {"expect-register", TScenarioAction::ExpectRegister},
    {"expect-eeprom", TScenarioAction::ExpectEeprom},
    {"snapshot", TScenarioAction::Snapshot},
    {"reset", TScenarioAction::Reset},
    {"wait-pin", TScenarioAction::WaitPin},
    {"expect-frequency", TScenarioAction::ExpectFrequency},
};

// The steps the unknown-step message lists; a name close to one of the later steps is answered
// with that step instead.
constexpr const char* UnknownStepText =
    " (expected run, click, press, release, poke, run-until, expect-pin, expect-register, "
    "expect-eeprom, snapshot or reset)";
constexpr const char* SuggestedSteps[] = {"wait-pin", "expect-frequency"};

std::string UnknownStepMessage(const std::string& name)
{
    for (const char* step : SuggestedSteps) {
        if (EditDistance(Lower(name), step) <= 2) {
            return "unknown step " + Quoted(name) + " (did you mean " + step + "?)";
        }
    }
    return "unknown step " + Quoted(name) + UnknownStepText;
}

TScenarioStep ReadStep(const YAML::Node& item, std::map<int, TPress>& pressed)
{
    // "- reset" takes no arguments, so it may stand alone.
    if (item.IsScalar() && item.Scalar() == "reset") {
        TScenarioStep step;
        step.Action = TScenarioAction::Reset;
        step.Line = LineOf(item);
        return step;
    }
    if (!item.IsMap() || item.size() != 1) {
        Fail(LineOf(item), "a step is one action, e.g. '- run: 5ms'");
    }
    const auto entry = *item.begin();
    const std::string name = ScalarOf(entry.first, "a step");
    const auto found = std::find_if(std::begin(ActionNames), std::end(ActionNames),
                                    [&](const auto& action) { return name == action.first; });
    if (found == std::end(ActionNames)) {
        Fail(LineOf(entry.first), UnknownStepMessage(name));
    }
    TScenarioStep step;
    step.Action = found->second;
    step.Line = LineOf(entry.first);
    const YAML::Node& value = entry.second;
    switch (step.Action) {
    case TScenarioAction::Run:
        step.Duration = DurationOf(value, name);
        break;
    case TScenarioAction::Click:
    case TScenarioAction::Press: {
        const TArguments args(value, name, {"device", "x", "y", "button"});
        step.Device = IntOf(args.Required("device"), args.What("device"), 0, MaxCoordinate);
        step.X = IntOf(args.Required("x"), args.What("x"), 0, MaxCoordinate);
        step.Y = IntOf(args.Required("y"), args.What("y"), 0, MaxCoordinate);
        if (args.Has("button")) {
            step.Button = ButtonOf(args.Required("button"), args.What("button"));
        }
        if (step.Action == TScenarioAction::Press) {
            pressed[step.Device] = TPress{step.X, step.Y, step.Button};
        }
        break;
    }
    case TScenarioAction::Release: {
        const TArguments args(value, name, {"device"});
        step.Device = IntOf(args.Required("device"), args.What("device"), 0, MaxCoordinate);
        const auto press = pressed.find(step.Device);
        if (press == pressed.end()) {
            Fail(step.Line,
                 "release of device " + std::to_string(step.Device) + " without a press before it");
        }
        step.X = press->second.X;
        step.Y = press->second.Y;
        step.Button = press->second.Button;
        pressed.erase(press);
        break;
    }
    case TScenarioAction::Poke:
    case TScenarioAction::ExpectPin: {
        const TArguments args(value, name, {"pin", "value"});
        step.Pin = PinOf(args.Required("pin"), args.What("pin"));
        step.Value = IntOf(args.Required("value"), args.What("value"), 0, 1);
        break;
    }
    case TScenarioAction::RunUntil: {
        const TArguments args(value, name, {"pc", "label", "timeout"});
        if (args.Has("pc") == args.Has("label")) {
            Fail(step.Line, name + " needs either pc (an address) or label");
        }
        if (args.Has("label")) {
            step.Symbol = SymbolOf(args.Required("label"), args.What("label"));
        } else {
            step.Address = IntOf(args.Required("pc"), args.What("pc"), 0, MaxProgramAddress);
        }
        step.Duration = DurationOf(args.Required("timeout"), args.What("timeout"));
        break;
    }
    case TScenarioAction::WaitPin: {
        const TArguments args(value, name, {"pin", "value", "timeout"});
        step.Pin = PinOf(args.Required("pin"), args.What("pin"));
        step.Value = IntOf(args.Required("value"), args.What("value"), 0, 1);
        step.Duration = DurationOf(args.Required("timeout"), args.What("timeout"));
        break;
    }
    case TScenarioAction::ExpectFrequency: {
        const TArguments args(value, name, {"pin", "hz", "period", "tolerance", "over"});
        step.Pin = PinOf(args.Required("pin"), args.What("pin"));
        if (args.Has("hz") == args.Has("period")) {
            Fail(step.Line, name + " needs either hz or period");
        }
        if (args.Has("hz")) {
            step.Hz = FrequencyOf(args.Required("hz"), args.What("hz"));
        } else {
            const YAML::Node& node = args.Required("period");
            const TDuration period = DurationOf(node, args.What("period"));
            if (period.InSteps || period.Nanoseconds == 0) {
                Fail(LineOf(node), args.What("period") + " must be a time above 0, e.g. 1ms");
            }
            step.Hz = 1e9 / static_cast<double>(period.Nanoseconds);
        }
        if (args.Has("tolerance")) {
            step.TolerancePercent = ToleranceOf(args.Required("tolerance"), args.What("tolerance"));
        }
        step.Duration = DurationOf(args.Required("over"), args.What("over"));
        break;
    }
    case TScenarioAction::ExpectRegister: {
        const TArguments args(value, name, {"address", "eeprom", "symbol", "value"});
        const int given =
            int{args.Has("address")} + int{args.Has("eeprom")} + int{args.Has("symbol")};
        if (given != 1) {
            Fail(step.Line, args.Has("symbol") || given == 0
                                ? name + " needs one of address (a register, w or pc), eeprom or "
                                         "symbol"
                                : name + " needs either address (a register, w or pc) or eeprom");
        }
        int maxValue = MaxByte;
        if (args.Has("symbol")) {
            step.Symbol = SymbolOf(args.Required("symbol"), args.What("symbol"));
        } else if (args.Has("eeprom")) {
            step.Register = TScenarioRegister::Eeprom;
            step.Address = IntOf(args.Required("eeprom"), args.What("eeprom"), 0, MaxEepromAddress);
        } else {
            const YAML::Node& address = args.Required("address");
            const std::string text = Lower(ScalarOf(address, args.What("address")));
            if (text == "w") {
                step.Register = TScenarioRegister::W;
            } else if (text == "pc") {
                step.Register = TScenarioRegister::Pc;
                maxValue = MaxProgramAddress;
            } else {
                step.Address = IntOf(address, args.What("address"), 0, MaxFileRegister);
            }
        }
        step.Value = IntOf(args.Required("value"), args.What("value"), 0, maxValue);
        break;
    }
    case TScenarioAction::ExpectEeprom: {
        const TArguments args(value, name, {"address", "value"});
        step.Register = TScenarioRegister::Eeprom;
        step.Address = IntOf(args.Required("address"), args.What("address"), 0, MaxEepromAddress);
        step.Value = IntOf(args.Required("value"), args.What("value"), 0, MaxByte);
        break;
    }
    case TScenarioAction::Reset:
        if (!value.IsNull() && !(value.IsMap() && value.size() == 0)) {
            Fail(LineOf(value), "reset takes no arguments");
        }
        break;
    case TScenarioAction::Snapshot:
        step.Path = ScalarOf(value, name);
        if (step.Path.empty()) {
            Fail(step.Line, "snapshot needs a file name");
        }
        break;
    }
    return step;
}

// An upper estimate of the text's nesting: brackets outside quotes and comments, and on each line
// the indentation (half a level a column) plus the "- " items that open it.
int NestingDepth(std::string_view text)
{
    int depth = 0;
    int deepest = 0;
    char quote = 0;
    bool comment = false;
    bool lineStart = true;
    int indent = 0;
    int items = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            comment = false;
            lineStart = true;
            indent = 0;
            items = 0;
            continue;
        }
        if (lineStart) {
            if (c == ' ') {
                ++indent;
                continue;
            }
            if (c == '-' && i + 1 < text.size() && text[i + 1] == ' ') {
                ++items;
                deepest = std::max(deepest, indent / 2 + items);
                continue;
            }
            lineStart = false;
            deepest = std::max(deepest, indent / 2 + items);
        }
        if (comment) {
            continue;
        }
        if (quote != 0) {
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '#') {
            comment = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            depth = std::max(0, depth - 1);
        }
    }
    return deepest;
}

TScenario ReadRoot(std::string_view text)
{
    if (NestingDepth(text) > MaxNesting) {
        Fail(1, "nested more than " + std::to_string(MaxNesting) + " levels deep");
    }
    YAML::Node root;
    try {
        root = YAML::Load(std::string(text));
    } catch (const YAML::Exception& e) {
        Fail(e.mark.line >= 0 ? e.mark.line + 1 : 1, "not valid YAML: " + e.msg);
    }
    if (!root.IsMap()) {
        Fail(root.IsNull() ? 1 : LineOf(root), "a scenario is a map with name, clock and steps");
    }
    TScenario scenario;
    bool hasSteps = false;
    std::map<std::string, int> seen;
    for (const auto& entry : root) {
        const std::string key = ScalarOf(entry.first, "a key");
        const int line = LineOf(entry.first);
        if (!seen.emplace(key, line).second) {
            Fail(line, "duplicate key " + Quoted(key));
        }
        if (key == "name") {
            scenario.Name = ScalarOf(entry.second, "name");
        } else if (key == "clock") {
            const std::string clock = ScalarOf(entry.second, "clock");
            scenario.ClockSpeed = ClockSpeedIndex(clock);
            if (scenario.ClockSpeed < 0) {
                Fail(LineOf(entry.second), "clock must be one of 10, 4, 0.4, 0.04, 0.004, "
                                           "0.0004 (MHz), not " +
                                               Quoted(clock));
            }
        } else if (key == "model") {
            const std::string model = ScalarOf(entry.second, "model");
            if (model != "simple" && model != "silicon") {
                Fail(LineOf(entry.second), "model must be simple or silicon, not " + Quoted(model));
            }
            scenario.Model = model == "silicon" ? 1 : 0;
        } else if (key == "steps") {
            hasSteps = true;
            const YAML::Node& steps = entry.second;
            if (steps.IsNull()) {
                continue;
            }
            if (!steps.IsSequence()) {
                Fail(LineOf(steps), "steps must be a list, each item '- action: ...'");
            }
            std::map<int, TPress> pressed;
            for (const auto& item : steps) {
                scenario.Steps.push_back(ReadStep(item, pressed));
            }
        } else {
            Fail(line, "unknown key " + Quoted(key) + " (expected name, clock or steps)");
        }
    }
    if (!hasSteps) {
        Fail(1, "the scenario has no steps");
    }
    return scenario;
}

} // namespace

long long DurationSteps(const TDuration& duration, long long stepNs)
{
    if (duration.InSteps) {
        return duration.Steps;
    }
    return stepNs <= 0 ? 0 : (duration.Nanoseconds + stepNs - 1) / stepNs;
}

std::string PinText(int pin)
{
    return IsChipPin(pin) ? std::string(ChipPinName(pin)) : "pin " + std::to_string(pin);
}

const char* ScenarioActionName(TScenarioAction action)
{
    for (const auto& [name, value] : ActionNames) {
        if (value == action) {
            return name;
        }
    }
    return "?";
}

namespace {

// A symbol's value in hex, with as many digits as it needs.
std::string ValueText(int value) { return HexText(value, value > 0xFF ? 4 : 2); }

} // namespace

bool ScenarioNeedsSymbols(const TScenario& scenario)
{
    return std::any_of(scenario.Steps.begin(), scenario.Steps.end(),
                       [](const TScenarioStep& step) { return !step.Symbol.empty(); });
}

bool ResolveScenarioSymbols(TScenario& scenario, const TCodFile* cod, const std::string& noSymbols,
                            TScenarioError& error)
{
    for (TScenarioStep& step : scenario.Steps) {
        if (step.Symbol.empty()) {
            continue;
        }
        const bool wantsLabel = step.Action == TScenarioAction::RunUntil;
        const std::string what = std::string(ScenarioActionName(step.Action)) +
                                 (wantsLabel ? " label " : " symbol ") + Quoted(step.Symbol);
        const auto failWith = [&](const std::string& message) {
            error = TScenarioError{step.Line, message};
            return false;
        };
        if (cod == nullptr) {
            return failWith(what + " needs the program's symbols: " + noSymbols);
        }
        const std::optional<TCodSymbol> symbol = FindSymbol(*cod, step.Symbol);
        if (!symbol) {
            // gpasm tells case apart: a name that differs only in case is most likely meant.
            const auto sameLetters =
                std::find_if(cod->Symbols.begin(), cod->Symbols.end(), [&](const TCodSymbol& s) {
                    return Lower(s.Name) == Lower(step.Symbol);
                });
            return failWith("no symbol " + Quoted(step.Symbol) + " in the program" +
                            (sameLetters != cod->Symbols.end()
                                 ? " (did you mean " + Quoted(sameLetters->Name) + "?)"
                                 : std::string()));
        }
        const bool isLabel = symbol->Kind == CodSymbolKind::Label;
        if (wantsLabel) {
            if (!isLabel || symbol->Value < 0 || symbol->Value > MaxProgramAddress) {
                return failWith(Quoted(step.Symbol) + " is not a label of the program but the " +
                                "value " + ValueText(symbol->Value));
            }
        } else if (isLabel) {
            return failWith(Quoted(step.Symbol) + " is a label (program address " +
                            HexText(symbol->Value, 3) + "), not a register");
        } else if (symbol->Value < 0 || symbol->Value > MaxFileRegister) {
            return failWith(Quoted(step.Symbol) + " is " + ValueText(symbol->Value) +
                            ", not a file register address (00-FE)");
        }
        step.Address = symbol->Value;
    }
    return true;
}

bool ReadScenario(std::string_view text, TScenario& scenario, TScenarioError& error)
{
    try {
        scenario = ReadRoot(text);
        return true;
    } catch (const TReadFailure& failure) {
        error = TScenarioError{failure.Line, failure.Message};
    } catch (const YAML::Exception& e) {
        error = TScenarioError{e.mark.line >= 0 ? e.mark.line + 1 : 1, "not valid YAML: " + e.msg};
    }
    return false;
}

} // namespace velostra
