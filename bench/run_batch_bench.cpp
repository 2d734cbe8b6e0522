// One 10 MHz tick's batch (125000 steps, each followed by the port check) with devices joined
// to the ports: a loop that changes PORTB on most steps, and one that leaves the ports alone.
#include "pic_emu.h"
#include "simulation.h"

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

// Eight outputs on RB0-RB7 and one input on RA0, on the engine every front drives.
void RunBatches(benchmark::State& state, const std::vector<std::string>& program)
{
    velostra::TSimulation sim(nullptr);
    sim.LoadProgram(program);
    for (int index : {5, 6, 7, 8, 9, 10, 11, 12, 0}) {
        TPlugin* device = sim.AdoptDevice(std::make_unique<TLatchDevice>());
        sim.AddJoin(index, device, 0);
    }
    for (auto _ : state) {
        const velostra::TBatchResult result = sim.RunBatch(BatchAt10MHz, -1);
        benchmark::DoNotOptimize(result.Executed);
    }
    state.SetItemsProcessed(state.iterations() * BatchAt10MHz);
}

void BM_BatchAt10MHzPortsChangingEveryStep(benchmark::State& state) { RunBatches(state, PortLoop); }
BENCHMARK(BM_BatchAt10MHzPortsChangingEveryStep)->Unit(benchmark::kMillisecond);

void BM_BatchAt10MHzPortsUnchanged(benchmark::State& state) { RunBatches(state, QuietLoop); }
BENCHMARK(BM_BatchAt10MHzPortsUnchanged)->Unit(benchmark::kMillisecond);

} // namespace
