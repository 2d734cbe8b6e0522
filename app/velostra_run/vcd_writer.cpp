// The VCD header, the formatting of value changes and their way to the disk.
#include "vcd_writer.h"

#include <array>
#include <charconv>

namespace velostra {

namespace {

constexpr int PinSignals = 13;
constexpr int PortBShift = 8;
constexpr int TrisAShift = 16;
constexpr int TrisBShift = 24;
constexpr int WShift = 32;
constexpr char FirstCode = '!'; // signal i has the one-character code '!' + i
// The buffer goes to the file whenever it holds this much.
constexpr std::size_t WriteChunkBytes = 64 * 1024;

struct TVector {
    const char* Name;
    int Shift;
};
constexpr std::array<TVector, 3> Vectors = {
    {{"TRISA", TrisAShift}, {"TRISB", TrisBShift}, {"W", WShift}}};

// Bit of the packed state that holds chip pin i: PORTA bits 0-4, then PORTB bits 0-7.
constexpr int PinBit(int pin) { return pin < 5 ? pin : PortBShift + pin - 5; }

constexpr const char* PinNames[PinSignals] = {"RA0", "RA1", "RA2", "RA3", "RA4", "RB0", "RB1",
                                              "RB2", "RB3", "RB4", "RB5", "RB6", "RB7"};

} // namespace

TVcdWriter::TVcdWriter(const std::string& path, const std::string& version, std::size_t maxBytes)
    : Path(path), File(path), Limit(maxBytes)
{
    Buffer.reserve(WriteChunkBytes + 1024);
    Buffer += "$version " + version + " $end\n$timescale 1 ns $end\n$scope module PIC16F84 $end\n";
    for (int pin = 0; pin < PinSignals; ++pin) {
        Buffer += "$var wire 1 ";
        Buffer += static_cast<char>(FirstCode + pin);
        Buffer += std::string(" ") + PinNames[pin] + " $end\n";
    }
    for (std::size_t i = 0; i < Vectors.size(); ++i) {
        Buffer += "$var reg 8 ";
        Buffer += static_cast<char>(FirstCode + PinSignals + static_cast<int>(i));
        Buffer += std::string(" ") + Vectors[i].Name + " $end\n";
    }
    Buffer += "$upscope $end\n$enddefinitions $end\n";
}

void TVcdWriter::AppendTime(long long timeNs)
{
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), timeNs).ptr;
    Buffer += '#';
    Buffer.append(digits.data(), end);
    Buffer += '\n';
    LastTimeNs = timeNs;
}

void TVcdWriter::WriteBuffer()
{
    File.Write(Buffer); // a failure is kept and reported by Commit
    Written += Buffer.size();
    Buffer.clear();
}

void TVcdWriter::Record(long long timeNs, uint64_t state)
{
    if (Bytes() > Limit) {
        if (!Overflow) {
            Overflow = true;
            Buffer.clear();
            Buffer.shrink_to_fit();
            File.Discard(); // an incomplete dump is never written; its disk space goes now
        }
        LastState = state;
        return;
    }
    const bool first = !HasSample;
    const uint64_t changed = first ? ~uint64_t{0} : state ^ LastState;
    if (timeNs != LastTimeNs || first) {
        AppendTime(timeNs);
    }
    if (first) {
        Buffer += "$dumpvars\n";
    }
    for (int pin = 0; pin < PinSignals; ++pin) {
        const uint64_t bit = uint64_t{1} << PinBit(pin);
        if ((changed & bit) != 0) {
            Buffer += (state & bit) != 0 ? '1' : '0';
            Buffer += static_cast<char>(FirstCode + pin);
            Buffer += '\n';
        }
    }
    for (std::size_t i = 0; i < Vectors.size(); ++i) {
        const auto value = static_cast<unsigned>((state >> Vectors[i].Shift) & 0xFF);
        if (first || value != ((LastState >> Vectors[i].Shift) & 0xFF)) {
            Buffer += 'b';
            for (int bit = 7; bit >= 0; --bit) {
                Buffer += ((value >> bit) & 1) != 0 ? '1' : '0';
            }
            Buffer += ' ';
            Buffer += static_cast<char>(FirstCode + PinSignals + static_cast<int>(i));
            Buffer += '\n';
        }
    }
    if (first) {
        Buffer += "$end\n";
    }
    LastState = state;
    HasSample = true;
    if (Buffer.size() >= WriteChunkBytes) {
        WriteBuffer();
    }
}

void TVcdWriter::Finish(long long endNs)
{
    if (endNs > LastTimeNs && !Overflow) {
        AppendTime(endNs);
    }
}

std::string TVcdWriter::Commit()
{
    if (Overflow) {
        return "the waveform for '" + Path + "' grew past " +
               std::to_string(Limit / (1024 * 1024)) +
               " MB and was not written: record a shorter run";
    }
    WriteBuffer();
    return File.Commit();
}

} // namespace velostra
