// analyzer_bench: the LED chaser and the Timer0 square wave on their layouts at 10 MHz, in the
// window's batch cadence, with nothing watching, with the logic analyzer's recorder attached
// (pin changes, TRIS changes at their step), and with the scenario recorder attached; each also
// with a breakpoint address that is never reached. Real time is 2.5 M steps/s.
#include "circuit_run.h"
#include "clock_speed.h"
#include "hex_file.h"
#include "logic_capture_observer.h"
#include "safe_file.h"
#include "scenario_recorder.h"

#include <QApplication>
#include <QDir>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace {

constexpr long long StepsPerSecondAt10MHz = 2'500'000;
constexpr long long SimulatedSeconds = 4;
constexpr int UnreachedAddress = 0x3FF; // erased: neither program reaches it

enum class TWatcher { Nothing, Analyzer, Recorder };

struct TExample {
    velostra::TRunInputs Inputs;
    std::string Error;
};

constexpr std::array<const char*, 2> ExampleNames = {"led_chaser", "timer_square_wave"};

// The loaded examples; the layout parent holds widgets, so main() frees both before the
// application goes.
std::array<std::unique_ptr<TExample>, 2>& ExampleSlots()
{
    static std::array<std::unique_ptr<TExample>, 2> loaded;
    return loaded;
}
std::unique_ptr<QWidget>& ParentSlot()
{
    static std::unique_ptr<QWidget> parent;
    return parent;
}

TExample& Example(std::size_t index)
{
    std::unique_ptr<TExample>& slot = ExampleSlots()[index];
    if (slot) {
        return *slot;
    }
    slot = std::make_unique<TExample>();
    const QString runDir = QStringLiteral(VELOSTRA_RUN_DIR);
    const std::string name = ExampleNames[index];
    slot->Error = velostra::LoadCircuitParts(slot->Inputs, runDir, [](const std::string&) {});
    std::vector<std::string> lines;
    std::vector<std::string> ids;
    const auto hex = velostra::ReadHexProgram(
        QDir(runDir).filePath(QString::fromStdString("Hex Files/" + name + ".hex")).toStdString(),
        lines, slot->Inputs.ProgramWords, ids);
    if (hex.Status != velostra::HexLoadStatus::Ok) {
        slot->Error = hex.Message;
    }
    const auto layout = velostra::ReadRegularFile(
        QDir(runDir).filePath(QString::fromStdString("Layouts/" + name + ".pel")).toStdString(),
        1 << 20, slot->Inputs.LayoutText);
    if (layout.Status != velostra::FileReadStatus::Ok) {
        slot->Error = layout.Error;
    }
    slot->Inputs.HasLayout = true;
    if (!ParentSlot()) {
        ParentSlot() = velostra::MakeLayoutParent();
    }
    return *slot;
}

// range(0): the example; range(1): what watches (TWatcher); range(2): 1 with a breakpoint.
void BM_TenMegahertzRun(benchmark::State& state)
{
    TExample& example = Example(static_cast<std::size_t>(state.range(0)));
    if (!example.Error.empty()) {
        state.SkipWithError(example.Error.c_str());
        return;
    }
    const auto watcher = static_cast<TWatcher>(state.range(1));
    const int stop = state.range(2) != 0 ? UnreachedAddress : -1;
    const long long steps = SimulatedSeconds * StepsPerSecondAt10MHz;
    std::size_t changes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto sim = velostra::MakeSimulation(example.Inputs, ParentSlot().get(), nullptr);
        sim->SetClockFactor(velostra::ClockSpeeds[velostra::DefaultClockSpeed].ClockFactor);
        velostra::TLogicCaptureObserver analyzer(*sim);
        velostra::TScenarioRecorder recorder(*sim);
        if (watcher == TWatcher::Analyzer) {
            analyzer.Attach();
        } else if (watcher == TWatcher::Recorder) {
            recorder.Start();
        }
        state.ResumeTiming();

        sim->Advance(steps, stop);
        benchmark::DoNotOptimize(sim->Emu->GetPortB());

        state.PauseTiming();
        changes = analyzer.Capture.Size();
        analyzer.Detach();
        recorder.Stop();
        sim.reset();
        state.ResumeTiming();
    }
    const double totalSteps = static_cast<double>(steps) * static_cast<double>(state.iterations());
    state.counters["steps/s"] = benchmark::Counter(totalSteps, benchmark::Counter::kIsRate);
    state.counters["x_realtime"] = benchmark::Counter(
        totalSteps / static_cast<double>(StepsPerSecondAt10MHz), benchmark::Counter::kIsRate);
    if (watcher == TWatcher::Analyzer) {
        state.counters["changes"] = static_cast<double>(changes);
    }
}

BENCHMARK(BM_TenMegahertzRun)
    ->ArgNames({"example", "watcher", "breakpoint"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ExampleSlots() = {};
    ParentSlot().reset();
    return 0;
}
