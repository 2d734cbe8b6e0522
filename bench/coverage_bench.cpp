// coverage_bench: 1 s of simulated time at 10 MHz (2.5 M steps) of two example programs on the
// chip alone, as velostra-run runs them, with and without the coverage count (an observer that
// sees every step). Counting must keep a run at 0.3 of its speed or more; compare the pairs'
// items_per_second.
#include "circuit_run.h"
#include "clock_speed.h"
#include "coverage.h"
#include "hex_file.h"

#include <QDir>

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace {

constexpr long long StepsPerSecondAt10MHz = 2'500'000;
const char* const Programs[] = {"led_chaser", "timer_square_wave"};

// The program's words from the build's run directory, read once; empty when it cannot be read.
const std::vector<std::string>& ProgramWords(const std::string& name)
{
    static std::map<std::string, std::vector<std::string>> loaded;
    const auto found = loaded.find(name);
    if (found != loaded.end()) {
        return found->second;
    }
    std::vector<std::string> lines;
    std::vector<std::string> words;
    std::vector<std::string> ids;
    const std::string path = QDir(QStringLiteral(VELOSTRA_RUN_DIR))
                                 .filePath("Hex Files/" + QString::fromStdString(name) + ".hex")
                                 .toStdString();
    if (velostra::ReadHexProgram(path, lines, words, ids).Status != velostra::HexLoadStatus::Ok) {
        words.clear();
    }
    return loaded.emplace(name, std::move(words)).first->second;
}

// range(0): the program's index in Programs; range(1): 1 with the coverage count.
void BM_RunWithCoverage(benchmark::State& state)
{
    const std::string name = Programs[state.range(0)];
    const std::vector<std::string>& words = ProgramWords(name);
    if (words.empty()) {
        state.SkipWithError(("cannot read Hex Files/" + name + ".hex").c_str());
        return;
    }
    const bool counted = state.range(1) != 0;
    velostra::TExecutionCounts counts;
    for (auto _ : state) {
        state.PauseTiming();
        velostra::TSimulation sim(nullptr);
        sim.LoadProgram(words);
        velostra::TCircuitRun run(sim, velostra::DefaultClockSpeed);
        if (counted) {
            run.CountCoverage(counts);
        }
        state.ResumeTiming();
        run.Advance(StepsPerSecondAt10MHz, -1);
        benchmark::DoNotOptimize(sim.Emu->GetPortB());
    }
    state.SetLabel(name + (counted ? " with coverage" : ""));
    state.SetItemsProcessed(state.iterations() * StepsPerSecondAt10MHz);
}

BENCHMARK(BM_RunWithCoverage)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
