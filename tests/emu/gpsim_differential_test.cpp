// The silicon model against gpsim, run through its command line: random programs of the
// instructions and registers both emulate, compared every few dozen cycles on the cycle count,
// W, PC, TMR0 and every file register. A mismatch is reduced to a short program before it is
// reported. Left out of the programs, where gpsim 0.31 differs from the data sheet: interrupt
// entries (gpsim keeps GIE set and enters one cycle after the flag, the data sheet three); a
// flag-setting instruction that stores into STATUS (gpsim writes Z, DC and C from the result,
// the data sheet keeps all three); EEPROM reads (gpsim's BSF EECON1,RD takes no cycle); reads
// of unimplemented addresses (gpsim stops); OPTION changes while Timer0 runs (gpsim's Timer0
// stops counting for thousands of cycles), so OPTION is written once; GOTO and CALL with
// PCLATH<4:3> set (gpsim stops instead of wrapping round the 1K words); CLRW words other than
// 0103. Also left out: TRIS writes (the pins' input levels), SLEEP and the watchdog.
#include "disassembler.h"
#include "emu_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace velostra::test {
namespace {

namespace fs = std::filesystem;

constexpr int ProgramCount = 160;
constexpr int CheckEveryCycles = 37;
constexpr int ChecksPerProgram = 40;
constexpr uint16_t DifferentialConfig = 0x3FF1; // XT, power-up timer, no watchdog

std::optional<fs::path> FindGpsim()
{
    const char* path = std::getenv("PATH");
    if (path == nullptr) {
        return std::nullopt;
    }
    std::stringstream dirs(path);
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const fs::path candidate = fs::path(dir) / "gpsim";
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

// ---- Programs ------------------------------------------------------------------------------

// A body snippet: words, some of them placeholders resolved when the program is laid out.
enum class TFixup { None, GotoAhead, CallSub, PageOfNext };
struct TWord {
    uint16_t Word = 0;
    TFixup Fixup = TFixup::None;
    int Arg = 0; // snippets ahead, subroutine index
};
using TSnippet = std::vector<TWord>;

struct TProgram {
    std::vector<uint8_t> InitialRam; // 0x20-0x27
    uint8_t InitialFsr = 0x20;
    uint8_t Option = 0xFF; // set once: gpsim loses Timer0 counts when the prescaler changes
    std::vector<TSnippet> Body;
    std::vector<TSnippet> Subroutines; // each ends in RETURN or RETLW
    std::array<uint8_t, CPicEmu::EepromSize> Eeprom{};
};

constexpr int InitAddress = 0x010;
// CLRW as gpasm writes it; gpsim takes 0100, another form the data sheet allows, for no CLRW.
constexpr uint16_t ClrwAsAssembled = 0x0103;

TWord W(uint16_t word) { return {word, TFixup::None, 0}; }

// Registers an instruction may read and write: RAM, INDF, and STATUS for the instructions
// that set no flags. Read only: TMR0/OPTION, PCL, FSR, the ports and TRIS, EEDATA/EECON1,
// EEADR/EECON2, PCLATH, INTCON. (gpsim stops at a read of an unimplemented address, so 07 and
// 50-7F stay out.)
constexpr std::array<int, 13> FlagWritableRegisters = {0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26,
                                                       0x27, 0x20, 0x21, 0x0C, 0x4F, 0x00};
constexpr std::array<int, 15> WritableRegisters = {0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27,
                                                   0x20, 0x21, 0x0C, 0x4F, 0x00, 0x03, 0x03};
constexpr std::array<int, 9> ReadOnlyRegisters = {0x01, 0x02, 0x04, 0x05, 0x06,
                                                  0x0B, 0x08, 0x09, 0x0A};
// FSR values: RAM from either bank, INDF itself (reads 0).
constexpr std::array<uint8_t, 8> SafeFsrValues = {0x20, 0x21, 0x27, 0x0C, 0x4F, 0x00, 0x80, 0xA2};

class TGenerator {
public:
    explicit TGenerator(unsigned seed) : Random(seed) {}

    TProgram Make()
    {
        TProgram program;
        for (int i = 0; i < 8; ++i) {
            program.InitialRam.push_back(Byte());
        }
        program.InitialFsr = Pick(SafeFsrValues);
        program.Option = static_cast<uint8_t>(Byte() & ~OptionBit::T0CS); // Timer0 on cycles
        for (uint8_t& b : program.Eeprom) {
            b = Byte();
        }
        const int subroutines = 3;
        for (int s = 0; s < subroutines; ++s) {
            TSnippet sub;
            const int length = Range(1, 4);
            for (int i = 0; i < length; ++i) {
                const TSnippet part = Alu();
                sub.insert(sub.end(), part.begin(), part.end());
            }
            sub.push_back(W(Range(0, 1) == 0 ? Return() : Retlw(Byte())));
            program.Subroutines.push_back(sub);
        }
        const int snippets = Range(25, 45);
        for (int i = 0; i < snippets; ++i) {
            program.Body.push_back(Snippet(subroutines));
        }
        return program;
    }

private:
    int Range(int low, int high) { return std::uniform_int_distribution<int>(low, high)(Random); }
    uint8_t Byte() { return static_cast<uint8_t>(Range(0, 255)); }
    template <typename T, std::size_t N> T Pick(const std::array<T, N>& values)
    {
        return values[static_cast<std::size_t>(Range(0, static_cast<int>(N) - 1))];
    }
    int ReadRegister()
    {
        return Range(0, 3) == 0 ? Pick(ReadOnlyRegisters) : Pick(WritableRegisters);
    }

    // One ALU or bit instruction on a register, or a literal one.
    TSnippet Alu()
    {
        static constexpr std::array<int, 12> byteOps = {0x07, 0x05, 0x09, 0x03, 0x0A, 0x04,
                                                        0x08, 0x0D, 0x0C, 0x02, 0x0E, 0x06};
        static constexpr std::array<int, 6> literalOps = {0x3E, 0x39, 0x38, 0x3A, 0x30, 0x3C};
        switch (Range(0, 9)) {
        case 0:
        case 1:
        case 2: { // byte operation, to W or (writable registers only) back to the register
            const int op = Pick(byteOps);
            const bool toFile = Range(0, 1) == 1;
            const int f = !toFile      ? ReadRegister()
                          : op == 0x0E ? Pick(WritableRegisters) // SWAPF sets no flag
                                       : Pick(FlagWritableRegisters);
            return {W(ByteOp(op, f, toFile ? ToF : ToW))};
        }
        case 3:
            return {W(Movwf(Pick(WritableRegisters)))};
        case 4:
            return {W(Range(0, 3) == 0 ? ClrwAsAssembled : Clrf(Pick(FlagWritableRegisters)))};
        case 5: // bit set or clear
            return {W(Range(0, 1) == 0 ? Bcf(Pick(WritableRegisters), Range(0, 7))
                                       : Bsf(Pick(WritableRegisters), Range(0, 7)))};
        default:
            return {W(LiteralOp(Pick(literalOps), Byte()))};
        }
    }

    TSnippet Snippet(int subroutines)
    {
        switch (Range(0, 19)) {
        case 0: // a skip over one instruction of its own, so that no snippet is cut in two
        case 1: {
            const int f = ReadRegister();
            TSnippet skip;
            switch (Range(0, 3)) {
            case 0:
                skip = {W(Btfsc(f, Range(0, 7)))};
                break;
            case 1:
                skip = {W(Btfss(f, Range(0, 7)))};
                break;
            case 2:
                skip = {W(Decfsz(Pick(WritableRegisters), Range(0, 1)))};
                break;
            default:
                skip = {W(Incfsz(Pick(WritableRegisters), Range(0, 1)))};
                break;
            }
            const TSnippet skipped = Alu();
            skip.insert(skip.end(), skipped.begin(), skipped.end());
            return skip;
        }
        case 2: // a jump forward over a few snippets
            return {{0, TFixup::GotoAhead, Range(1, 4)}};
        case 3: // a jump with PCLATH<2:0> set, which GOTO and CALL do not use
            return {W(Movlw(Byte() & 0xE7)),
                    W(Movwf(Reg::Pclath)),
                    {0, TFixup::GotoAhead, Range(1, 3)}};
        case 4:
            return {{0, TFixup::CallSub, Range(0, subroutines - 1)}};
        case 5: // a computed jump into four NOPs
            return {W(Movf(Pick(WritableRegisters), ToW)),
                    W(Andlw(0x03)),
                    {0, TFixup::PageOfNext, 2},
                    W(Movwf(Reg::Pclath)),
                    W(Addwf(Reg::Pcl, ToF)),
                    W(Nop()),
                    W(Nop()),
                    W(Nop()),
                    W(Nop())};
        case 6: // FSR to a register INDF may reach
            return {W(Movlw(Pick(SafeFsrValues))), W(Movwf(Reg::Fsr))};
        case 7: { // the ports, all outputs
            const int port = Range(0, 1) == 0 ? Reg::PortA : Reg::PortB;
            return {W(Bcf(Reg::Status, 5)), W(Movlw(Byte())), W(Movwf(port))};
        }
        case 8: // TMR0
            return {W(Bcf(Reg::Status, 5)), W(Movlw(Byte())), W(Movwf(Reg::Tmr0))};
        case 9: // a TMR0 read
            return {W(Bcf(Reg::Status, 5)), W(Movf(Reg::Tmr0, ToW))};
        case 10: // INTCON without GIE: the flags and enables
            return {W(Movlw(Byte() & 0x7F)), W(Movwf(Reg::Intcon))};
        case 11: // bank switch
            return {W(Range(0, 1) == 0 ? Bcf(Reg::Status, 5) : Bsf(Reg::Status, 5))};
        case 12: // EEDATA and EEADR as plain registers
            return {W(Bcf(Reg::Status, 5)), W(Movlw(Byte())),
                    W(Movwf(Range(0, 1) == 0 ? Reg::EeAdr : Reg::EeData))};
        default:
            return Alu();
        }
    }

    std::mt19937 Random;
};

// The program's words from 0: the vector, the set-up, the body looping forever, the
// subroutines. Set-up: ports as outputs, the RAM bytes, FSR and OPTION given.
std::vector<uint16_t> Layout(const TProgram& program)
{
    std::vector<uint16_t> words(InitAddress, Nop());
    words[0] = Goto(InitAddress);
    words.push_back(Bsf(Reg::Status, 5));
    words.push_back(Clrf(Reg::PortA)); // TRISA
    words.push_back(Clrf(Reg::PortB)); // TRISB
    words.push_back(Bcf(Reg::Status, 5));
    for (std::size_t i = 0; i < program.InitialRam.size(); ++i) {
        words.push_back(Movlw(program.InitialRam[i]));
        words.push_back(Movwf(0x20 + static_cast<int>(i)));
    }
    words.push_back(Movlw(program.InitialFsr));
    words.push_back(Movwf(Reg::Fsr));
    words.push_back(Movlw(program.Option));
    words.push_back(Option());

    const int bodyStart = static_cast<int>(words.size());
    std::vector<int> snippetAddress;
    int address = bodyStart;
    for (const TSnippet& snippet : program.Body) {
        snippetAddress.push_back(address);
        address += static_cast<int>(snippet.size());
    }
    const int loopAddress = address; // GOTO bodyStart
    std::vector<int> subAddress;
    address = loopAddress + 1;
    for (const TSnippet& sub : program.Subroutines) {
        subAddress.push_back(address);
        address += static_cast<int>(sub.size());
    }
    const auto emit = [&](const TSnippet& snippet, std::size_t index) {
        for (const TWord& word : snippet) {
            const int at = static_cast<int>(words.size());
            switch (word.Fixup) {
            case TFixup::None:
                words.push_back(word.Word);
                break;
            case TFixup::GotoAhead: {
                const std::size_t target = index + static_cast<std::size_t>(word.Arg);
                words.push_back(
                    Goto(target < snippetAddress.size() ? snippetAddress[target] : loopAddress));
                break;
            }
            case TFixup::CallSub:
                words.push_back(Call(subAddress[static_cast<std::size_t>(word.Arg)]));
                break;
            case TFixup::PageOfNext:
                // PCLATH for the computed jump whose ADDWF sits Arg words on.
                words.push_back(Movlw((at + word.Arg + 1) >> 8));
                break;
            }
        }
    };
    for (std::size_t i = 0; i < program.Body.size(); ++i) {
        emit(program.Body[i], i);
    }
    words.push_back(Goto(bodyStart));
    for (const TSnippet& sub : program.Subroutines) {
        emit(sub, 0);
    }
    return words;
}

// ---- gpsim ---------------------------------------------------------------------------------

// Intel HEX of the program words, the configuration word and the EEPROM bytes.
std::string HexText(const std::vector<uint16_t>& words, uint16_t config,
                    const std::array<uint8_t, CPicEmu::EepromSize>& eeprom)
{
    std::ostringstream out;
    const auto record = [&](int byteAddress, const std::vector<uint8_t>& data) {
        unsigned sum =
            static_cast<unsigned>(data.size()) + (byteAddress >> 8) + (byteAddress & 0xFF);
        char text[16];
        std::snprintf(text, sizeof text, ":%02X%04X00", static_cast<unsigned>(data.size()),
                      static_cast<unsigned>(byteAddress));
        out << text;
        for (const uint8_t b : data) {
            std::snprintf(text, sizeof text, "%02X", b);
            out << text;
            sum += b;
        }
        std::snprintf(text, sizeof text, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
        out << text;
    };
    std::vector<uint16_t> image(0x400, 0x3FFF); // the whole 1K words, erased past the program
    std::copy(words.begin(), words.end(), image.begin());
    for (std::size_t i = 0; i < image.size(); i += 8) {
        std::vector<uint8_t> data;
        for (std::size_t k = i; k < i + 8; ++k) {
            data.push_back(static_cast<uint8_t>(image[k] & 0xFF));
            data.push_back(static_cast<uint8_t>(image[k] >> 8));
        }
        record(static_cast<int>(i * 2), data);
    }
    record(ConfigWordAddress * 2,
           {static_cast<uint8_t>(config & 0xFF), static_cast<uint8_t>(config >> 8)});
    for (std::size_t i = 0; i < eeprom.size(); i += 16) {
        record(static_cast<int>(0x4200 + i),
               std::vector<uint8_t>(eeprom.begin() + static_cast<long>(i),
                                    eeprom.begin() + static_cast<long>(i + 16)));
    }
    out << ":00000001FF\n";
    return out.str();
}

// The chip as a check compares it.
struct TState {
    uint64_t Cycles = 0;
    int Pc = 0;
    int W = 0;
    std::array<int, 0x100> Regs{}; // -1 where not compared
};

// The registers a check compares, with the bits that count.
struct TCompared {
    int Address;
    uint8_t Mask;
    const char* Name;
};
const std::vector<TCompared>& ComparedRegisters()
{
    static const std::vector<TCompared> registers = [] {
        std::vector<TCompared> list = {
            {0x01, 0xFF, "TMR0"},   {0x03, 0xFF, "STATUS"}, {0x04, 0xFF, "FSR"},
            {0x05, 0x1F, "PORTA"},  {0x06, 0xFF, "PORTB"},  {0x08, 0xFF, "EEDATA"},
            {0x09, 0xFF, "EEADR"},  {0x0A, 0xFF, "PCLATH"}, {0x0B, 0xFF, "INTCON"},
            {0x81, 0xFF, "OPTION"}, {0x85, 0x1F, "TRISA"},  {0x86, 0xFF, "TRISB"},
            {0x88, 0x1F, "EECON1"}};
        for (int f = Reg::GeneralFirst; f <= Reg::GeneralLast; ++f) {
            list.push_back({f, 0xFF, "RAM"});
        }
        return list;
    }();
    return registers;
}

// Runs gpsim on the program in stretches of the given numbers of instructions and reads the
// state it prints after each stretch. Each instruction is a step of its own, followed by a read
// of TMR0: gpsim updates Timer0 lazily, and unless something reads it between two steps it
// takes an overflow due before an instruction only after that instruction (so an INTCON write
// in that cycle would not clear T0IF, as it does on the chip). Its `step N` counts cycles in a
// way of its own. Empty when gpsim's output cannot be read.
std::vector<TState> RunGpsim(const fs::path& gpsim, const fs::path& dir, const std::string& hex,
                             const std::vector<int>& stretches)
{
    const fs::path hexPath = dir / "program.hex";
    const fs::path scriptPath = dir / "script.stc";
    const fs::path outPath = dir / "out.txt";
    std::ofstream(hexPath) << hex;
    {
        std::ofstream script(scriptPath);
        script << "processor p16f84 pic\nload " << hexPath.string() << "\n";
        for (const int instructions : stretches) {
            for (int i = 0; i < instructions; ++i) {
                script << "step 1\ntmr0\n";
            }
            script << "cycles\npc\nW\ndump\n";
        }
        script << "quit\n";
    }
    const std::string command = gpsim.string() + " -i -c " + scriptPath.string() +
                                " < /dev/null > " + outPath.string() + " 2>&1";
    if (std::system(command.c_str()) != 0) {
        return {};
    }
    std::ifstream in(outPath);
    const std::regex cyclesLine(R"(^(\d+) = 0x[0-9A-Fa-f]+$)");
    const std::regex pcLine(R"(^pc = 0x([0-9A-Fa-f]+))");
    const std::regex wLine(R"(^W = 0x([0-9A-Fa-f]+))");
    const std::regex dumpLine(R"(^([0-9a-f]{4}):((?:\s+(?:[0-9a-f]{2}|--)){16}))");
    std::vector<TState> states;
    TState state;
    int stage = 0; // 0 cycles, 1 pc, 2 W, 3 dump lines
    int dumpLines = 0;
    for (std::string line; std::getline(in, line);) {
        while (line.rfind("**gpsim> ", 0) == 0) {
            line.erase(0, 9);
        }
        std::smatch m;
        if (stage == 0 && std::regex_search(line, m, cyclesLine)) {
            state = TState{};
            state.Regs.fill(-1);
            state.Cycles = std::stoull(m[1]);
            stage = 1;
        } else if (stage == 1 && std::regex_search(line, m, pcLine)) {
            state.Pc = std::stoi(m[1], nullptr, 16);
            stage = 2;
        } else if (stage == 2 && std::regex_search(line, m, wLine)) {
            state.W = std::stoi(m[1], nullptr, 16);
            stage = 3;
            dumpLines = 0;
        } else if (stage == 3 && std::regex_search(line, m, dumpLine)) {
            const int base = std::stoi(m[1], nullptr, 16);
            std::istringstream bytes(m[2]);
            std::string byte;
            for (int i = 0; i < 16 && bytes >> byte; ++i) {
                if (byte != "--" && base + i < 0x100) {
                    state.Regs[static_cast<std::size_t>(base + i)] = std::stoi(byte, nullptr, 16);
                }
            }
            if (++dumpLines == 10) {
                states.push_back(state);
                stage = 0;
            }
        }
    }
    return states;
}

// ---- The comparison ------------------------------------------------------------------------

struct TMismatch {
    int Check = -1;     // index of the first check that differs, -1 for none
    std::string Fields; // the names of what differs, which the reduction keeps
    std::string Text;
    uint64_t CyclesCompared = 0; // up to the last check
};

// Runs the silicon model to the first instruction boundary at or after every CheckEveryCycles
// cycles, then gpsim through the same stretches, and compares.
TMismatch Compare(const fs::path& gpsim, const fs::path& dir, const TProgram& program, int checks)
{
    const std::vector<uint16_t> words = Layout(program);
    CPicEmu emu;
    for (int i = 0; i < CPicEmu::EepromSize; ++i) {
        CPicEmuInspector::Eeprom(emu, i) = program.Eeprom[static_cast<std::size_t>(i)];
    }
    LoadSiliconProgram(emu, words, DifferentialConfig);
    std::vector<TState> ours;
    std::vector<int> stretches;
    int executed = 0;
    for (int k = 1; k <= checks; ++k) {
        const auto target = static_cast<uint64_t>(k) * CheckEveryCycles;
        if (emu.GetCycleCount() < target) {
            emu.Run(static_cast<int>(target - emu.GetCycleCount()));
        }
        TState state;
        state.Cycles = emu.GetCycleCount();
        state.Pc = emu.GetPC();
        state.W = emu.GetW();
        for (const TCompared& r : ComparedRegisters()) {
            state.Regs[static_cast<std::size_t>(r.Address)] = emu.GetFileRegister(r.Address);
        }
        ours.push_back(state);
        stretches.push_back(emu.GetInstructionCount() - executed);
        executed = emu.GetInstructionCount();
    }
    const std::vector<TState> theirs =
        RunGpsim(gpsim, dir, HexText(words, DifferentialConfig, program.Eeprom), stretches);
    if (theirs.size() != ours.size()) {
        return {0, "output",
                "gpsim printed " + std::to_string(theirs.size()) + " of " +
                    std::to_string(ours.size()) + " states"};
    }
    for (std::size_t k = 0; k < ours.size(); ++k) {
        const TState& mine = ours[k];
        const TState& want = theirs[k];
        std::ostringstream diff;
        std::string fields;
        diff << std::hex;
        if (mine.Cycles != want.Cycles) {
            diff << " cycles " << std::dec << mine.Cycles << " (gpsim " << want.Cycles << ")"
                 << std::hex;
            fields += " cycles";
        }
        if (mine.Pc != want.Pc) {
            diff << " PC " << mine.Pc << " (gpsim " << want.Pc << ")";
            fields += " PC";
        }
        if (mine.W != want.W) {
            diff << " W " << mine.W << " (gpsim " << want.W << ")";
            fields += " W";
        }
        for (const TCompared& r : ComparedRegisters()) {
            const int gpsimValue = want.Regs[static_cast<std::size_t>(r.Address)];
            const int value = mine.Regs[static_cast<std::size_t>(r.Address)];
            if (gpsimValue >= 0 && ((gpsimValue ^ value) & r.Mask) != 0) {
                diff << ' ' << r.Name << '[' << r.Address << "] " << value << " (gpsim "
                     << gpsimValue << ")";
                fields += std::string(" ") + r.Name;
            }
        }
        if (!fields.empty()) {
            return {static_cast<int>(k), fields,
                    "at cycle " + std::to_string(mine.Cycles) + ":" + diff.str()};
        }
    }
    return {-1, "", "", ours.back().Cycles};
}

// Drops body snippets and subroutines while a mismatch in the same fields stays.
TProgram Reduce(const fs::path& gpsim, const fs::path& dir, TProgram program, int checks,
                const std::string& fields)
{
    const auto stillFails = [&](const TProgram& candidate) {
        return Compare(gpsim, dir, candidate, checks).Fields == fields;
    };
    for (std::size_t chunk = program.Body.size() / 2; chunk >= 1; chunk /= 2) {
        for (std::size_t start = 0; start < program.Body.size();) {
            TProgram candidate = program;
            const std::size_t end = std::min(start + chunk, candidate.Body.size());
            candidate.Body.erase(candidate.Body.begin() + static_cast<long>(start),
                                 candidate.Body.begin() + static_cast<long>(end));
            if (stillFails(candidate)) {
                program = candidate;
            } else {
                start += chunk;
            }
        }
    }
    for (TSnippet& sub : program.Subroutines) {
        TProgram candidate = program;
        candidate.Subroutines[static_cast<std::size_t>(&sub - &program.Subroutines[0])] = {
            W(Return())};
        if (stillFails(candidate)) {
            sub = {W(Return())};
        }
    }
    return program;
}

std::string Listing(const TProgram& program)
{
    std::ostringstream out;
    const std::vector<uint16_t> words = Layout(program);
    char text[8];
    for (std::size_t a = 0; a < words.size(); ++a) {
        std::snprintf(text, sizeof text, "%04X", words[a]);
        out << std::hex << a << ": " << text << "  " << Disassemble(text) << '\n';
    }
    return out.str();
}

TEST(GpsimDifferential, RandomProgramsMatchGpsimCycleByCycle)
{
    const std::optional<fs::path> gpsim = FindGpsim();
    if (!gpsim) {
        GTEST_SKIP() << "gpsim is not installed";
    }
    char dirTemplate[] = "/tmp/velostra-gpsim-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const fs::path dir = dirTemplate;
    long long cyclesCompared = 0;
    int programsCompared = 0;
    for (int seed = 1; seed <= ProgramCount; ++seed) {
        SCOPED_TRACE("program seed " + std::to_string(seed));
        TGenerator generator(static_cast<unsigned>(seed));
        const TProgram program = generator.Make();
        const TMismatch mismatch = Compare(*gpsim, dir, program, ChecksPerProgram);
        if (mismatch.Check >= 0) {
            const TProgram reduced =
                Reduce(*gpsim, dir, program, mismatch.Check + 1, mismatch.Fields);
            ADD_FAILURE() << mismatch.Text << "\nreduced to:\n"
                          << Compare(*gpsim, dir, reduced, mismatch.Check + 1).Text << "\n"
                          << Listing(reduced);
            break;
        }
        ++programsCompared;
        cyclesCompared += static_cast<long long>(mismatch.CyclesCompared);
    }
    fs::remove_all(dir);
    std::printf("gpsim differential: %d programs, %lld cycles, compared every %d cycles\n",
                programsCompared, cyclesCompared, CheckEveryCycles);
}

} // namespace
} // namespace velostra::test
