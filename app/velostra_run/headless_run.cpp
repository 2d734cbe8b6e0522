// velostra-run's argument parsing, run loop and reports.
#include "headless_run.h"

#include "disassembler.h"
#include "hex_file.h"
#include "pic_emu.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <exception>
#include <memory>
#include <ostream>

namespace velostra {

namespace {

constexpr int StatusAddress = 0x03;
constexpr int MaxUntilAddress = 0xFFFF;
constexpr const char* ErasedWordText = "3FFF";

bool ParseDecimal(std::string_view text, long long& value)
{
    if (text.empty()) {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value >= 0;
}

bool ParseHexAddress(std::string_view text, int& value)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    if (text.empty()) {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return error == std::errc() && end == text.data() + text.size() && value >= 0 &&
           value <= MaxUntilAddress;
}

// "K:PIN=V", e.g. "120:RB0=1".
bool ParsePoke(std::string_view text, PinPoke& poke)
{
    const auto colon = text.find(':');
    const auto equals = text.find('=');
    if (colon == std::string_view::npos || equals == std::string_view::npos || equals < colon) {
        return false;
    }
    if (!ParseDecimal(text.substr(0, colon), poke.BeforeStep)) {
        return false;
    }
    const std::string_view pin = text.substr(colon + 1, equals - colon - 1);
    const std::string_view value = text.substr(equals + 1);
    if (value != "0" && value != "1") {
        return false;
    }
    poke.Value = value == "1" ? 1 : 0;
    if (pin.size() != 3 || std::toupper(static_cast<unsigned char>(pin[0])) != 'R') {
        return false;
    }
    const char port = static_cast<char>(std::toupper(static_cast<unsigned char>(pin[1])));
    const int bit = pin[2] - '0';
    if (port == 'A' && bit >= 0 && bit <= 4) {
        poke.PortB = false;
    } else if (port == 'B' && bit >= 0 && bit <= 7) {
        poke.PortB = true;
    } else {
        return false;
    }
    poke.Bit = bit;
    return true;
}

// A program address in three hex digits, or four once PC has run past 0xFFF (it counts up to
// 0x1FFF): a truncated address would point at the wrong place.
std::string AddressText(int pc)
{
    int digits = 3;
    while (digits < 8 && (static_cast<unsigned>(pc) >> (4 * digits)) != 0) {
        ++digits;
    }
    return HexText(pc, digits);
}

void ApplyPoke(CPicEmu& emu, const PinPoke& poke)
{
    if (poke.PortB) {
        emu.SetPortBBit(poke.Value, poke.Bit);
    } else {
        emu.SetPortABit(poke.Value, poke.Bit);
    }
}

// One trace text per program slot, "2805 GOTO 005", and one more at the end for any address
// without a loaded word: the erased word, which is what executes there.
std::vector<std::string> TraceTexts(const std::vector<std::string>& programWords)
{
    const std::string erased = std::string(ErasedWordText) + " " + Disassemble(ErasedWordText);
    std::vector<std::string> texts(CPicEmu::ProgramSize + 1, erased);
    const std::size_t loaded = std::min(programWords.size(), texts.size() - 1);
    for (std::size_t address = 0; address < loaded; ++address) {
        texts[address] = programWords[address] + " " + Disassemble(programWords[address]);
    }
    return texts;
}

struct RunResult {
    long long StepsExecuted = 0;
};

RunResult RunProgram(CPicEmu& emu, const RunOptions& options,
                     const std::vector<std::string>& programWords, std::ostream& traceOut)
{
    std::vector<PinPoke> pokes = options.Pokes;
    std::stable_sort(pokes.begin(), pokes.end(), [](const PinPoke& a, const PinPoke& b) {
        return a.BeforeStep < b.BeforeStep;
    });
    std::vector<std::string> traceTexts;
    if (options.Trace) {
        traceTexts = TraceTexts(programWords);
    }

    RunResult result;
    std::size_t nextPoke = 0;
    long long& step = result.StepsExecuted;
    while (step < options.Steps) {
        while (nextPoke < pokes.size() && pokes[nextPoke].BeforeStep == step) {
            ApplyPoke(emu, pokes[nextPoke]);
            ++nextPoke;
        }
        // Run without checking pokes up to the next one (or the end).
        const long long segmentEnd = nextPoke < pokes.size()
                                         ? std::min(options.Steps, pokes[nextPoke].BeforeStep)
                                         : options.Steps;
        if (options.Trace) {
            for (; step < segmentEnd; ++step) {
                const int pc = emu.GetPC();
                const bool loaded = pc >= 0 && pc < CPicEmu::ProgramSize;
                traceOut << AddressText(pc) << ' '
                         << (loaded ? traceTexts[static_cast<std::size_t>(pc)] : traceTexts.back())
                         << '\n';
                emu.Step();
                if (emu.GetPC() == options.UntilAddress) {
                    ++step;
                    return result;
                }
            }
        } else if (options.UntilAddress >= 0) {
            for (; step < segmentEnd; ++step) {
                emu.Step();
                if (emu.GetPC() == options.UntilAddress) {
                    ++step;
                    return result;
                }
            }
        } else {
            for (; step < segmentEnd; ++step) {
                emu.Step();
            }
        }
    }
    return result;
}

void WriteSummary(std::ostream& out, const CPicEmu& emu, long long stepsExecuted)
{
    out << "PC " << AddressText(emu.GetPC()) << "  W " << HexText(emu.GetW(), 2) << "  STATUS "
        << HexText(emu.GetFileRegister(StatusAddress), 2) << '\n'
        << "PORTA " << HexText(emu.GetPortA(), 2) << "  TRISA " << HexText(emu.GetTrisA(), 2)
        << "  PORTB " << HexText(emu.GetPortB(), 2) << "  TRISB " << HexText(emu.GetTrisB(), 2)
        << '\n'
        << "Steps " << stepsExecuted << "  Instructions " << emu.GetInstructionCount() << '\n';
}

void WriteJson(std::ostream& out, const CPicEmu& emu)
{
    out << "{\"pc\":" << emu.GetPC() << ",\"w\":" << int{emu.GetW()}
        << ",\"instructions\":" << emu.GetInstructionCount() << ",\"regs\":[";
    for (int i = 0; i < CPicEmu::RegisterFileSize; ++i) {
        out << (i == 0 ? "" : ",") << int{emu.GetFileRegister(i)};
    }
    out << "],\"eeprom\":[";
    for (int i = 0; i < CPicEmu::EepromSize; ++i) {
        out << (i == 0 ? "" : ",") << int{emu.GetEepromByte(i)};
    }
    out << "],\"porta\":" << int{emu.GetPortA()} << ",\"portb\":" << int{emu.GetPortB()}
        << ",\"trisa\":" << int{emu.GetTrisA()} << ",\"trisb\":" << int{emu.GetTrisB()} << "}\n";
}

} // namespace

bool ParseRunArguments(const std::vector<std::string>& args, RunOptions& options,
                       std::string& error)
{
    options = RunOptions{};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "-h" || arg == "--help") {
            options.Help = true;
        } else if (arg == "--trace") {
            options.Trace = true;
        } else if (arg == "--json") {
            options.Json = true;
        } else if (arg == "--steps") {
            if (!hasValue || !ParseDecimal(args[++i], options.Steps)) {
                error = "--steps needs a whole number of steps";
                return false;
            }
        } else if (arg == "--until") {
            if (!hasValue || !ParseHexAddress(args[++i], options.UntilAddress)) {
                error = "--until needs a hex program address";
                return false;
            }
        } else if (arg == "--poke") {
            PinPoke poke;
            if (!hasValue || !ParsePoke(args[++i], poke)) {
                error = "--poke needs K:PIN=V, e.g. 10:RB0=1";
                return false;
            }
            options.Pokes.push_back(poke);
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
            return false;
        } else if (options.HexPath.empty()) {
            options.HexPath = arg;
        } else {
            error = "only one program file may be given";
            return false;
        }
    }
    if (options.HexPath.empty() && !options.Help) {
        error = "no program file given";
        return false;
    }
    return true;
}

int RunHeadless(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    RunOptions options;
    std::string error;
    if (!ParseRunArguments(args, options, error)) {
        err << "velostra-run: " << error << '\n' << RunUsageText;
        return RunExitFailure;
    }
    if (options.Help) {
        out << RunUsageText;
        return RunExitOk;
    }

    std::vector<std::string> hexLines;
    std::vector<std::string> programWords;
    std::vector<std::string> idWords;
    try {
        const HexLoadResult load = ReadHexProgram(options.HexPath, hexLines, programWords, idWords);
        if (load.Status != HexLoadStatus::Ok) {
            err << load.Message << '\n';
            return RunExitFailure;
        }
    } catch (const std::exception& e) {
        err << e.what() << '\n';
        return RunExitFailure;
    }

    // About 9 KB of state: keep it off the stack.
    const auto emu = std::make_unique<CPicEmu>();
    LoadProgramIntoEmu(programWords, *emu);
    const RunResult result = RunProgram(*emu, options, programWords, options.Json ? err : out);
    if (options.Json) {
        WriteJson(out, *emu);
    } else {
        WriteSummary(out, *emu, result.StepsExecuted);
    }
    return RunExitOk;
}

} // namespace velostra
