// circuit_bench: the LED chaser on its eight-LED layout, headless as velostra-run runs it, for 1 s
// and 10 s of simulated time at 10 MHz (2.5 M steps a second, a device update every 125000), with
// and without the waveform dump, in wall time. Real time is 2.5 M steps/s; the aim is 40x that.
#include "circuit_run.h"
#include "clock_speed.h"
#include "hex_file.h"
#include "safe_file.h"
#include "vcd_writer.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

constexpr long long StepsPerSecondAt10MHz = 2'500'000;

struct TChaserCircuit {
    velostra::TRunInputs Inputs;
    std::unique_ptr<QWidget> Parent;
    std::string Error;
};

// The loaded circuit; it holds widgets, so main() frees it before the application goes.
std::unique_ptr<TChaserCircuit>& ChaserSlot()
{
    static std::unique_ptr<TChaserCircuit> slot;
    return slot;
}

// Plug-ins, move icon, program and layout from the build's run directory, once.
TChaserCircuit& Chaser()
{
    std::unique_ptr<TChaserCircuit>& slot = ChaserSlot();
    if (slot) {
        return *slot;
    }
    slot = std::make_unique<TChaserCircuit>([] {
        TChaserCircuit loaded;
        const QString runDir = QStringLiteral(VELOSTRA_RUN_DIR);
        loaded.Error = velostra::LoadCircuitParts(loaded.Inputs, runDir, [](const std::string&) {});
        std::vector<std::string> lines;
        std::vector<std::string> ids;
        const auto hex = velostra::ReadHexProgram(
            QDir(runDir).filePath("Hex Files/led_chaser.hex").toStdString(), lines,
            loaded.Inputs.ProgramWords, ids);
        if (hex.Status != velostra::HexLoadStatus::Ok) {
            loaded.Error = hex.Message;
        }
        const auto layout =
            velostra::ReadRegularFile(QDir(runDir).filePath("Layouts/led_chaser.pel").toStdString(),
                                      1 << 20, loaded.Inputs.LayoutText);
        if (layout.Status != velostra::FileReadStatus::Ok) {
            loaded.Error = layout.Error;
        }
        loaded.Inputs.HasLayout = true;
        loaded.Parent = velostra::MakeLayoutParent();
        return loaded;
    }());
    return *slot;
}

// range(0): simulated seconds; range(1): 1 with the waveform dump written to a file.
void BM_LedChaserCircuit(benchmark::State& state)
{
    TChaserCircuit& chaser = Chaser();
    if (!chaser.Error.empty()) {
        state.SkipWithError(chaser.Error.c_str());
        return;
    }
    const long long steps = state.range(0) * StepsPerSecondAt10MHz;
    const bool withVcd = state.range(1) != 0;
    QTemporaryDir temp;
    const std::string vcdPath = temp.filePath("chaser.vcd").toStdString();
    std::size_t vcdBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        velostra::TLayoutLoadReport report;
        auto sim = velostra::MakeSimulation(chaser.Inputs, chaser.Parent.get(), &report);
        if (sim->Devices().size() != 8 || sim->Joins().size() != 8) {
            state.SkipWithError("the LED chaser layout did not load");
            return;
        }
        // The run detaches its observers from the engine: it goes before the engine does.
        std::optional<velostra::TVcdWriter> vcd;
        std::optional<velostra::TCircuitRun> run;
        run.emplace(*sim, velostra::DefaultClockSpeed);
        if (withVcd) {
            vcd.emplace(vcdPath, "circuit_bench");
            run->RecordTo(*vcd);
        }
        state.ResumeTiming();

        run->Advance(steps, -1);
        if (vcd) {
            vcd->Finish(run->TimeNs());
            vcdBytes = vcd->Bytes();
            if (!vcd->Commit().empty()) {
                state.SkipWithError("the waveform was not written");
                return;
            }
        }
        benchmark::DoNotOptimize(sim->Emu->GetPortB());

        state.PauseTiming();
        run.reset();
        sim.reset();
        state.ResumeTiming();
    }
    const double totalSteps = static_cast<double>(steps) * static_cast<double>(state.iterations());
    state.counters["steps/s"] = benchmark::Counter(totalSteps, benchmark::Counter::kIsRate);
    state.counters["x_realtime"] = benchmark::Counter(
        totalSteps / static_cast<double>(StepsPerSecondAt10MHz), benchmark::Counter::kIsRate);
    if (withVcd) {
        state.counters["vcd_bytes"] = static_cast<double>(vcdBytes);
    }
}
BENCHMARK(BM_LedChaserCircuit)
    ->ArgNames({"sim_s", "vcd"})
    ->Args({1, 0})
    ->Args({10, 0})
    ->Args({1, 1})
    ->Args({10, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ChaserSlot().reset();
    return 0;
}
