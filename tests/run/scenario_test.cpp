// The scenario reader on in-memory texts: every step and key read into its record, durations in
// every unit, and a table of faulty files, each with its line and message; symbols resolved
// against a program's .cod.
#include "clock_speed.h"
#include "cod_file.h"
#include "run_control.h"
#include "scenario.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using velostra::TScenario;
using velostra::TScenarioAction;
using velostra::TScenarioError;
using velostra::TScenarioRegister;

TScenario Read(const std::string& text)
{
    TScenario scenario;
    TScenarioError error;
    EXPECT_TRUE(velostra::ReadScenario(text, scenario, error))
        << "line " << error.Line << ": " << error.Message;
    return scenario;
}

TEST(ScenarioReader, ReadsEveryStep)
{
    const TScenario scenario = Read("name: switch lights the LED\n"
                                    "clock: 0.4\n"
                                    "steps:\n"
                                    "  - run: 5ms\n"
                                    "  - click: {device: 0, x: 10, y: 30}\n"
                                    "  - press: {device: 1, x: 10, y: 30, button: right}\n"
                                    "  - release: {device: 1}\n"
                                    "  - poke: {pin: RA4, value: 1}\n"
                                    "  - run-until: {pc: 0x01A, timeout: 100ms}\n"
                                    "  - expect-pin: {pin: rb0, value: 1}\n"
                                    "  - expect-register: {address: 0x20, value: 0x05}\n"
                                    "  - expect-register: {address: W, value: 255}\n"
                                    "  - expect-register: {address: pc, value: 0x1FFF}\n"
                                    "  - expect-register: {eeprom: 0x3F, value: 0b101}\n"
                                    "  - expect-eeprom: {address: 0x00, value: 0x48}\n"
                                    "  - snapshot: after-click.png\n"
                                    "  - reset\n");
    EXPECT_EQ(scenario.Name, "switch lights the LED");
    EXPECT_EQ(scenario.ClockSpeed, 2);
    ASSERT_EQ(scenario.Steps.size(), 14u);
    const auto& s = scenario.Steps;
    EXPECT_EQ(s[0].Action, TScenarioAction::Run);
    EXPECT_EQ(s[0].Line, 4);
    EXPECT_EQ(s[0].Duration.Nanoseconds, 5'000'000);
    EXPECT_EQ(s[1].Action, TScenarioAction::Click);
    EXPECT_EQ((std::tuple{s[1].Device, s[1].X, s[1].Y}), (std::tuple{0, 10, 30}));
    EXPECT_EQ(s[1].Button, velostra::TScenarioButton::Left);
    EXPECT_EQ(s[2].Button, velostra::TScenarioButton::Right);
    // A release goes where its press went, with the same button.
    EXPECT_EQ(s[3].Action, TScenarioAction::Release);
    EXPECT_EQ((std::tuple{s[3].Device, s[3].X, s[3].Y}), (std::tuple{1, 10, 30}));
    EXPECT_EQ(s[3].Button, velostra::TScenarioButton::Right);
    EXPECT_EQ((std::tuple{s[4].Action, s[4].Pin, s[4].Value}),
              (std::tuple{TScenarioAction::Poke, 4, 1}));
    EXPECT_EQ((std::tuple{s[5].Action, s[5].Address, s[5].Duration.Nanoseconds}),
              (std::tuple{TScenarioAction::RunUntil, 0x1A, 100'000'000LL}));
    EXPECT_EQ((std::tuple{s[6].Action, s[6].Pin, s[6].Value}),
              (std::tuple{TScenarioAction::ExpectPin, 5, 1}));
    EXPECT_EQ((std::tuple{s[7].Register, s[7].Address, s[7].Value}),
              (std::tuple{TScenarioRegister::File, 0x20, 5}));
    EXPECT_EQ((std::tuple{s[8].Register, s[8].Value}), (std::tuple{TScenarioRegister::W, 255}));
    EXPECT_EQ((std::tuple{s[9].Register, s[9].Value}), (std::tuple{TScenarioRegister::Pc, 0x1FFF}));
    EXPECT_EQ((std::tuple{s[10].Register, s[10].Address, s[10].Value}),
              (std::tuple{TScenarioRegister::Eeprom, 0x3F, 5}));
    EXPECT_EQ((std::tuple{s[11].Action, s[11].Register, s[11].Address, s[11].Value}),
              (std::tuple{TScenarioAction::ExpectEeprom, TScenarioRegister::Eeprom, 0, 0x48}));
    EXPECT_EQ(s[12].Path, "after-click.png");
    EXPECT_EQ((std::tuple{s[13].Action, s[13].Line}), (std::tuple{TScenarioAction::Reset, 17}));
}

TEST(ScenarioReader, ReadsTheStepsThatNameSymbolsAndWatchPins)
{
    const TScenario scenario = Read("steps:\n"
                                    "  - run-until: {label: wait_loop, timeout: 10ms}\n"
                                    "  - expect-register: {symbol: tally, value: 5}\n"
                                    "  - wait-pin: {pin: RB0, value: 1, timeout: 20ms}\n"
                                    "  - expect-frequency: {pin: rb0, hz: 1000, tolerance: 1%,\n"
                                    "                       over: 20ms}\n"
                                    "  - expect-frequency: {pin: RA4, period: 400us, over: 5ms}\n"
                                    "  - expect-frequency: {pin: RB7, hz: 2.5, tolerance: 0.5 %,"
                                    " over: 2 s}\n");
    ASSERT_EQ(scenario.Steps.size(), 6u);
    const auto& s = scenario.Steps;
    EXPECT_EQ((std::tuple{s[0].Action, s[0].Symbol, s[0].Duration.Nanoseconds}),
              (std::tuple{TScenarioAction::RunUntil, std::string("wait_loop"), 10'000'000LL}));
    EXPECT_EQ((std::tuple{s[1].Action, s[1].Register, s[1].Symbol, s[1].Value}),
              (std::tuple{TScenarioAction::ExpectRegister, TScenarioRegister::File,
                          std::string("tally"), 5}));
    EXPECT_EQ((std::tuple{s[2].Action, s[2].Pin, s[2].Value, s[2].Duration.Nanoseconds}),
              (std::tuple{TScenarioAction::WaitPin, 5, 1, 20'000'000LL}));
    EXPECT_EQ((std::tuple{s[3].Action, s[3].Pin, s[3].Hz, s[3].TolerancePercent, s[3].Line}),
              (std::tuple{TScenarioAction::ExpectFrequency, 5, 1000.0, 1.0, 5}));
    EXPECT_EQ(s[3].Duration.Nanoseconds, 20'000'000);
    // A period gives the frequency; the tolerance is 1% unless given.
    EXPECT_EQ((std::tuple{s[4].Pin, s[4].Hz, s[4].TolerancePercent}), (std::tuple{4, 2500.0, 1.0}));
    EXPECT_EQ((std::tuple{s[5].Hz, s[5].TolerancePercent, s[5].Duration.Nanoseconds}),
              (std::tuple{2.5, 0.5, 2'000'000'000LL}));
    EXPECT_TRUE(velostra::ScenarioNeedsSymbols(scenario));
    EXPECT_FALSE(velostra::ScenarioNeedsSymbols(Read("steps:\n  - run-until: {pc: 5, timeout: "
                                                     "1ms}\n")));
}

// A program's symbols as gpasm records them: labels, cblock names, equ constants.
velostra::TCodFile SymbolTable()
{
    velostra::TCodFile cod;
    cod.Symbols = {{"idle", 0x1B, velostra::CodSymbolKind::Label, 46},
                   {"tally", 0x0C, velostra::CodSymbolKind::Variable, 2},
                   {"PORTB", 0x06, velostra::CodSymbolKind::Constant, 47},
                   {"BigValue", 0x1234, velostra::CodSymbolKind::Constant, 47}};
    return cod;
}

TEST(ScenarioSymbols, ResolveToAddressesBeforeAnythingRuns)
{
    TScenario scenario = Read("steps:\n"
                              "  - run-until: {label: idle, timeout: 1ms}\n"
                              "  - expect-register: {symbol: tally, value: 1}\n"
                              "  - expect-register: {symbol: PORTB, value: 1}\n"
                              "  - expect-register: {address: 0x20, value: 1}\n");
    const velostra::TCodFile cod = SymbolTable();
    TScenarioError error;
    ASSERT_TRUE(velostra::ResolveScenarioSymbols(scenario, &cod, "", error)) << error.Message;
    EXPECT_EQ(scenario.Steps[0].Address, 0x1B);
    EXPECT_EQ(scenario.Steps[1].Address, 0x0C);
    EXPECT_EQ(scenario.Steps[2].Address, 0x06);
    EXPECT_EQ(scenario.Steps[3].Address, 0x20) << "an address stays as written";
}

TEST(ScenarioSymbols, RefuseNamesThatAreMissingOrOfTheWrongKind)
{
    struct Case {
        const char* name;
        const char* step;
        bool withCod;
        const char* message;
    };
    const Case cases[] = {
        {"unknown symbol", "expect-register: {symbol: tallly, value: 1}", true,
         "no symbol 'tallly' in the program"},
        {"other case", "expect-register: {symbol: Tally, value: 1}", true,
         "no symbol 'Tally' in the program (did you mean 'tally'?)"},
        {"a label is no register", "expect-register: {symbol: idle, value: 1}", true,
         "'idle' is a label (program address 01B), not a register"},
        {"past the register file", "expect-register: {symbol: BigValue, value: 1}", true,
         "'BigValue' is 1234, not a file register address (00-FE)"},
        {"a register is no label", "run-until: {label: tally, timeout: 1ms}", true,
         "'tally' is not a label of the program but the value 0C"},
        {"unknown label", "run-until: {label: wait, timeout: 1ms}", true,
         "no symbol 'wait' in the program"},
        {"no symbols at all", "run-until: {label: idle, timeout: 1ms}", false,
         "run-until label 'idle' needs the program's symbols: there is no 'p.cod' beside 'p.hex'"},
    };
    const velostra::TCodFile cod = SymbolTable();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScenario scenario =
            Read(std::string("steps:\n  - run: 1ms\n  - ") + c.step + "\n  - run: 1ms\n");
        TScenarioError error;
        EXPECT_FALSE(velostra::ResolveScenarioSymbols(scenario, c.withCod ? &cod : nullptr,
                                                      "there is no 'p.cod' beside 'p.hex'", error));
        EXPECT_EQ(error.Line, 3);
        EXPECT_EQ(error.Message, c.message);
    }
}

TEST(ScenarioReader, DurationsInEveryUnit)
{
    struct Case {
        const char* text;
        long long stepsAt10MHz;     // 0.4 us a step, times rounded up
        long long stepsAt0_0004MHz; // 10 ms a step
    };
    const Case cases[] = {
        {"5ms", 12500, 1},      {"250us", 625, 1},
        {"1s", 2'500'000, 100}, {"2000 steps", 2000, 2000},
        {"1 step", 1, 1},       {"400ns", 1, 1},
        {"401ns", 2, 1},        {"1.5 ms", 3750, 1},
        {"0.0004ms", 1, 1},     {"0ms", 0, 0},
        {"20ms", 50000, 2},     {"10.000000000s", 25'000'000, 1000},
        {"3 STEPS", 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TScenario scenario = Read(std::string("steps:\n  - run: ") + c.text + "\n");
        ASSERT_EQ(scenario.Steps.size(), 1u);
        EXPECT_EQ(velostra::DurationSteps(scenario.Steps[0].Duration, 400), c.stepsAt10MHz);
        EXPECT_EQ(velostra::DurationSteps(scenario.Steps[0].Duration, 10'000'000),
                  c.stepsAt0_0004MHz);
    }
}

std::string Repeat(const std::string& text, int times)
{
    std::string repeated;
    for (int i = 0; i < times; ++i) {
        repeated += text;
    }
    return repeated;
}

// "k:" lines, each indented two more columns than the one before.
std::string Staircase(int levels)
{
    std::string text;
    for (int level = 1; level <= levels; ++level) {
        text += std::string(static_cast<std::size_t>(2 * level), ' ') + "k:\n";
    }
    return text;
}

TEST(ScenarioReader, RejectsFaultyFilesWithTheirLine)
{
    struct Case {
        const char* name;
        std::string text;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"empty file", "", 1, "a scenario is a map with name, clock and steps"},
        {"a list at the top", "- run: 5ms\n", 1, "a scenario is a map with name, clock and steps"},
        {"no steps", "name: x\n", 1, "the scenario has no steps"},
        {"unknown top-level key", "name: x\nstpes:\n  - run: 1ms\n", 2,
         "unknown key 'stpes' (expected name, clock or steps)"},
        {"duplicate key", "name: x\nname: y\nsteps: []\n", 2, "duplicate key 'name'"},
        {"clock not offered", "clock: 8\nsteps: []\n", 1,
         "clock must be one of 10, 4, 0.4, 0.04, 0.004, 0.0004 (MHz), not '8'"},
        {"steps not a list", "steps: 5ms\n", 1, "steps must be a list, each item '- action: ...'"},
        {"unknown step", "steps:\n  - run: 1ms\n  - clik: {device: 0, x: 1, y: 1}\n", 3,
         "unknown step 'clik' (expected run, click, press, release, poke, run-until, expect-pin, "
         "expect-register, expect-eeprom, snapshot or reset)"},
        {"two actions in one step", "steps:\n  - run: 1ms\n    poke: {pin: RA0, value: 1}\n", 2,
         "a step is one action, e.g. '- run: 5ms'"},
        {"duration without unit", "steps:\n  - run: 5\n", 2,
         "bad duration '5' for run: use a number with ns, us, ms, s or steps, e.g. 5ms or 2000 "
         "steps"},
        {"unknown unit", "steps:\n  - run: 5 min\n", 2,
         "bad duration '5 min' for run: use a number with ns, us, ms, s or steps, e.g. 5ms or "
         "2000 steps"},
        {"negative duration", "steps:\n  - run: -5ms\n", 2,
         "bad duration '-5ms' for run: use a number with ns, us, ms, s or steps, e.g. 5ms or 2000 "
         "steps"},
        {"fraction of a step", "steps:\n  - run: 1.5 steps\n", 2,
         "bad duration '1.5 steps' for run: use a number with ns, us, ms, s or steps, e.g. 5ms or "
         "2000 steps"},
        {"finer than a nanosecond", "steps:\n  - run: 0.5ns\n", 2,
         "bad duration '0.5ns' for run: use a number with ns, us, ms, s or steps, e.g. 5ms or "
         "2000 steps"},
        {"absurdly long", "steps:\n  - run: 99999999999999999999s\n", 2,
         "bad duration '99999999999999999999s' for run: use a number with ns, us, ms, s or steps, "
         "e.g. 5ms or 2000 steps"},
        {"unknown key in a step", "steps:\n  - click: {device: 0,\n      devce: 1, x: 1, y: 1}\n",
         3, "unknown key 'devce' in click (expected device, x, y, button)"},
        {"missing key", "steps:\n  - click: {device: 0, x: 1}\n", 2, "click needs y"},
        {"duplicate key in a step", "steps:\n  - poke: {pin: RA0, pin: RA1, value: 1}\n", 2,
         "duplicate key 'pin' in poke"},
        {"device arguments not a map", "steps:\n  - click: 0\n", 2,
         "click needs a map of device, x, y, button, e.g. {device: ...}"},
        {"negative device", "steps:\n  - click: {device: -1, x: 1, y: 1}\n", 2,
         "click device must be a whole number from 0 to 1000000, not '-1'"},
        {"bad button", "steps:\n  - press: {device: 0, x: 1, y: 1, button: thumb}\n", 2,
         "press button must be left, right or middle, not 'thumb'"},
        {"release without press",
         "steps:\n  - press: {device: 0, x: 1, y: 1}\n"
         "  - release: {device: 1}\n",
         3, "release of device 1 without a press before it"},
        {"pin that does not exist", "steps:\n  - expect-pin: {pin: RA5, value: 1}\n", 2,
         "no chip pin 'RA5': pins are RA0-RA4 and RB0-RB7"},
        {"pin value 2", "steps:\n  - poke: {pin: RB0, value: 2}\n", 2,
         "poke value must be a whole number from 0 to 1, not '2'"},
        {"register past the file", "steps:\n  - expect-register: {address: 0xFF, value: 0}\n", 2,
         "expect-register address must be a whole number from 0 to 254, not '0xFF'"},
        {"register value past a byte", "steps:\n  - expect-register: {address: w, value: 256}\n", 2,
         "expect-register value must be a whole number from 0 to 255, not '256'"},
        {"register and eeprom both",
         "steps:\n  - expect-register: {address: 1, eeprom: 1, value: 0}\n", 2,
         "expect-register needs either address (a register, w or pc) or eeprom"},
        {"EEPROM address past the end", "steps:\n  - expect-eeprom: {address: 64, value: 0}\n", 2,
         "expect-eeprom address must be a whole number from 0 to 63, not '64'"},
        {"run-until without timeout", "steps:\n  - run-until: {pc: 0x10}\n", 2,
         "run-until needs timeout"},
        {"run-until past program memory", "steps:\n  - run-until: {pc: 0x2000, timeout: 1ms}\n", 2,
         "run-until pc must be a whole number from 0 to 8191, not '0x2000'"},
        {"snapshot without a name", "steps:\n  - snapshot: ''\n", 2, "snapshot needs a file name"},
        {"reset with arguments", "steps:\n  - reset: {hard: 1}\n", 2, "reset takes no arguments"},
        {"not YAML", "steps:\n  - run: [1ms\n", 3,
         "not valid YAML: end of sequence flow not found"},
        {"brackets nested too deep", "steps: " + std::string(100, '[') + "\n", 1,
         "nested more than 64 levels deep"},
        {"items nested too deep", "steps:\n" + Repeat("- ", 100) + "x\n", 1,
         "nested more than 64 levels deep"},
        {"maps indented too deep", "steps: []\nname:\n" + Staircase(100), 1,
         "nested more than 64 levels deep"},
        {"misspelt later step", "steps:\n  - wait-pn: {pin: RB0, value: 1, timeout: 1ms}\n", 2,
         "unknown step 'wait-pn' (did you mean wait-pin?)"},
        {"run-until with pc and label",
         "steps:\n  - run-until: {pc: 5, label: idle, timeout: 1ms}\n", 2,
         "run-until needs either pc (an address) or label"},
        {"run-until with neither", "steps:\n  - run-until: {timeout: 1ms}\n", 2,
         "run-until needs either pc (an address) or label"},
        {"label that is no name", "steps:\n  - run-until: {label: 12ab, timeout: 1ms}\n", 2,
         "run-until label must be a symbol of the program, not '12ab'"},
        {"symbol beside an address",
         "steps:\n  - expect-register: {address: 5, symbol: tally, value: 1}\n", 2,
         "expect-register needs one of address (a register, w or pc), eeprom or symbol"},
        {"symbol with a blank", "steps:\n  - expect-register: {symbol: 'my var', value: 1}\n", 2,
         "expect-register symbol must be a symbol of the program, not 'my var'"},
        {"wait-pin without timeout", "steps:\n  - wait-pin: {pin: RB0, value: 1}\n", 2,
         "wait-pin needs timeout"},
        {"wait-pin level 2", "steps:\n  - wait-pin: {pin: RB0, value: 2, timeout: 1ms}\n", 2,
         "wait-pin value must be a whole number from 0 to 1, not '2'"},
        {"wait-pin on no pin", "steps:\n  - wait-pin: {pin: RC0, value: 1, timeout: 1ms}\n", 2,
         "no chip pin 'RC0': pins are RA0-RA4 and RB0-RB7"},
        {"frequency with hz and period",
         "steps:\n  - expect-frequency: {pin: RB0, hz: 5, period: 1ms, over: 1s}\n", 2,
         "expect-frequency needs either hz or period"},
        {"frequency without over", "steps:\n  - expect-frequency: {pin: RB0, hz: 5}\n", 2,
         "expect-frequency needs over"},
        {"frequency of zero", "steps:\n  - expect-frequency: {pin: RB0, hz: 0, over: 1s}\n", 2,
         "expect-frequency hz must be a number of hertz above 0 and up to 10000000, not '0'"},
        {"frequency with a unit", "steps:\n  - expect-frequency: {pin: RB0, hz: 1kHz, over: 1s}\n",
         2, "expect-frequency hz must be a number of hertz above 0 and up to 10000000, not '1kHz'"},
        {"period in steps",
         "steps:\n  - expect-frequency: {pin: RB0, period: 100 steps, over: 1s}\n", 2,
         "expect-frequency period must be a time above 0, e.g. 1ms"},
        {"tolerance without percent sign",
         "steps:\n  - expect-frequency: {pin: RB0, hz: 5, tolerance: 1,\n"
         "      over: 1s}\n",
         2,
         "expect-frequency tolerance must be a percentage from 0% to below 100%, e.g. 1%, not "
         "'1'"},
        {"tolerance of everything",
         "steps:\n  - expect-frequency: {pin: RB0, hz: 5, tolerance: 100%, over: 1s}\n", 2,
         "expect-frequency tolerance must be a percentage from 0% to below 100%, e.g. 1%, not "
         "'100%'"},
        {"frequency over a bad duration",
         "steps:\n  - expect-frequency: {pin: RB0, hz: 5, over: soon}\n", 2,
         "bad duration 'soon' for expect-frequency over: use a number with ns, us, ms, s or "
         "steps, e.g. 5ms or 2000 steps"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScenario scenario;
        TScenarioError error;
        EXPECT_FALSE(velostra::ReadScenario(c.text, scenario, error));
        EXPECT_EQ(error.Line, c.line);
        EXPECT_EQ(error.Message, c.message);
    }
}

TEST(ClockSpeeds, MatchTheClockMenu)
{
    struct Case {
        const char* text;
        int index;
    };
    const Case cases[] = {{"10", 0},     {"4", 1},   {"0.4", 2},     {"0.04", 3}, {"0.004", 4},
                          {"0.0004", 5}, {"4.0", 1}, {"4e-4", 5},    {"5", -1},   {"", -1},
                          {"4MHz", -1},  {"-4", -1}, {"0.00040", 5}, {"nan", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(velostra::ClockSpeedIndex(c.text), c.index);
    }
    // One step is four clock periods, and a batch is 50 ms of them, as in the clock menu.
    const int batches[] = {125000, 50000, 5000, 500, 50, 5};
    for (std::size_t i = 0; i < velostra::ClockSpeeds.size(); ++i) {
        const auto& speed = velostra::ClockSpeeds[i];
        SCOPED_TRACE(speed.MHzText);
        EXPECT_DOUBLE_EQ(4000.0 / (speed.ClockFactor * 4.0), static_cast<double>(speed.StepNs));
        EXPECT_EQ(velostra::BatchSize(speed.ClockFactor), batches[i]);
        EXPECT_EQ(batches[i] * speed.StepNs, 50'000'000);
    }
}

TEST(MillisecondsText, ShortestExactForm)
{
    EXPECT_EQ(velostra::MillisecondsText(5'000'400), "5.0004 ms");
    EXPECT_EQ(velostra::MillisecondsText(0), "0 ms");
    EXPECT_EQ(velostra::MillisecondsText(1'000'000'000), "1000 ms");
    EXPECT_EQ(velostra::MillisecondsText(400), "0.0004 ms");
    EXPECT_EQ(velostra::MillisecondsText(1), "0.000001 ms");
}

} // namespace
