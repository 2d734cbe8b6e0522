// One 10 MHz tick's batch (125000 steps, each followed by the port check) with devices joined
// to the ports: a loop that changes PORTB on most steps, and one that leaves the ports alone.
#include "run_control.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int BatchAt10MHz = 125000;

// A device that stores what it is driven with and answers a fixed input level.
class TLatchDevice : public TPlugin {
public:
    int GetNumPins() override { return 1; }
    void Update() override {}
    int GetPin(int) override { return 1; }
    void SetPin(int, int value) override { Level = value; }
    void MoveTo(int, int) override {}
    int Level = 0;
};

// 000 BSF STATUS,RP0 / 001 CLRF TRISB / 002 BCF STATUS,RP0 /
// 003 loop: INCF PORTB,F / 004 COMF PORTB,F / 005 GOTO loop
const std::vector<std::string> PortLoop = {"1683", "0186", "1283", "0A86", "0986", "2803"};
// 000 loop: INCF 0x20,F / 001 GOTO loop
const std::vector<std::string> QuietLoop = {"0AA0", "2800"};

void Load(CPicEmu& emu, const std::vector<std::string>& words)
{
    for (std::size_t i = 0; i < words.size(); ++i) {
        emu.SetProgramWord(words[i].c_str(), static_cast<int>(i));
    }
    emu.DecodeProgram(static_cast<int>(words.size()));
    emu.Reset();
}

// Eight outputs on RB0-RB7 and one input on RA0.
void RunBatches(benchmark::State& state, const std::vector<std::string>& program)
{
    std::array<TChipPin, ChipPinCount> chipPins = velostra::MakeChipPins();
    std::vector<std::unique_ptr<TLatchDevice>> devices;
    std::vector<TJoin> joins;
    for (int index : {5, 6, 7, 8, 9, 10, 11, 12, 0}) {
        devices.push_back(std::make_unique<TLatchDevice>());
        joins.push_back(TJoin{&chipPins[static_cast<size_t>(index)], devices.back().get(), 0});
    }
    CPicEmu emu;
    Load(emu, program);
    velostra::TPortWatch watch;
    for (auto _ : state) {
        const velostra::TBatchResult result =
            velostra::RunBatch(emu, watch, joins, BatchAt10MHz, -1);
        benchmark::DoNotOptimize(result.Executed);
    }
    state.SetItemsProcessed(state.iterations() * BatchAt10MHz);
}

void BM_BatchAt10MHzPortsChangingEveryStep(benchmark::State& state) { RunBatches(state, PortLoop); }
BENCHMARK(BM_BatchAt10MHzPortsChangingEveryStep)->Unit(benchmark::kMillisecond);

void BM_BatchAt10MHzPortsUnchanged(benchmark::State& state) { RunBatches(state, QuietLoop); }
BENCHMARK(BM_BatchAt10MHzPortsUnchanged)->Unit(benchmark::kMillisecond);

} // namespace
