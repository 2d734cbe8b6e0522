// TForm1: the logic analyzer window and the scenario recorder, both watching the engine's run.
#include "main_window.h"

#include "clock_speed.h"
#include "layout_file.h"
#include "logic_analyzer_window.h"
#include "pic_emu.h"
#include "safe_file.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString ScenarioFilter = QStringLiteral("Scenario (*.yaml)");
const QString ScenarioSuffix = QStringLiteral("yaml");
const QString RecordCaption = QStringLiteral("Record Scenario");

// What a replay depends on besides the inputs: the program, the chip model, the devices in their
// order and the joins (not where the devices stand).
std::string CircuitSignature(const std::vector<std::string>& programWords,
                             const velostra::TSimulation& sim)
{
    std::string signature = sim.Emu->GetModel() == velostra::TChipModel::Silicon ? "S" : "s";
    for (const std::string& word : programWords) {
        signature += word;
    }
    signature += '|';
    for (const auto& device : sim.Devices()) {
        signature += device->Info.Id + ',';
    }
    signature += '|';
    for (const TJoin& join : sim.Joins()) {
        const auto device =
            std::find_if(sim.Devices().begin(), sim.Devices().end(),
                         [&](const auto& entry) { return entry.get() == join.Plugin; });
        signature += std::to_string(join.ChipPin->Index) + ':' +
                     std::to_string(device - sim.Devices().begin()) + ':' +
                     std::to_string(join.Pin) + ',';
    }
    return signature;
}

// The clock menu's entry for the engine's clock factor.
std::size_t ClockSpeedOf(double clockFactor)
{
    for (std::size_t speed = 0; speed < velostra::ClockSpeeds.size(); ++speed) {
        if (velostra::ClockSpeeds[speed].ClockFactor == clockFactor) {
            return speed;
        }
    }
    return velostra::DefaultClockSpeed;
}

} // namespace

void TForm1::ShowLogicAnalyzer()
{
    if (frmLogicAnalyzer == nullptr) {
        if (!LogicRecorder) {
            LogicRecorder = std::make_unique<velostra::TLogicCaptureObserver>(*Sim);
        }
        frmLogicAnalyzer = new velostra::TLogicAnalyzerWindow(this, *Sim, *LogicRecorder, Dialogs);
    }
    frmLogicAnalyzer->show();
    frmLogicAnalyzer->raise();
    frmLogicAnalyzer->activateWindow();
}

void TForm1::RecordScenario1Click()
{
    if (ScenarioRecorder && ScenarioRecorder->IsRecording()) {
        StopScenarioRecording();
    } else {
        StartScenarioRecording();
    }
    const bool recording = ScenarioRecorder && ScenarioRecorder->IsRecording();
    RecordScenario1->setChecked(recording);
    RecordScenario1->setText(recording ? QStringLiteral("Stop Recording &Scenario...")
                                       : QStringLiteral("Record &Scenario..."));
    // The scenario has one clock.
    for (QAction* item : {N2501, N1001, N501, N11, N011, N0011}) {
        item->setEnabled(!recording);
    }
}

void TForm1::StartScenarioRecording()
{
    if (ProgramWords.empty()) {
        Dialogs.MessageBox(this, QStringLiteral("Open a program first: a scenario replays it."),
                           RecordCaption, velostra::TMessageButtons::Ok);
        return;
    }
    // A replay starts from devices as a layout load makes them: so does the recording.
    DragMode = TDragMode::dmNone;
    MovingContainer = nullptr;
    Sim->LoadLayoutText(
        velostra::LayoutFileText(velostra::BuildLayoutLines(Sim->Devices(), Sim->Joins())));
    RedrawLayout();
    Sim->ClearPendingInput();
    btnResetClick();
    if (!ScenarioRecorder) {
        ScenarioRecorder = std::make_unique<velostra::TScenarioRecorder>(*Sim);
    }
    ScenarioRecorder->Start();
    RecordingCircuit = CircuitSignature(ProgramWords, *Sim);
}

void TForm1::StopScenarioRecording()
{
    const velostra::TScenarioRecording& recording = ScenarioRecorder->Recording;
    if (CircuitSignature(ProgramWords, *Sim) != RecordingCircuit) {
        ScenarioRecorder->Stop();
        Dialogs.MessageBox(this,
                           QStringLiteral("The program or the layout changed while recording: "
                                          "the recording cannot be replayed and was not saved."),
                           RecordCaption, velostra::TMessageButtons::Ok);
        return;
    }
    QString fileName =
        Dialogs.GetSaveFileName(this, ScenarioFileName, ScenarioFilter, ScenarioSuffix);
    if (fileName.isEmpty()) {
        return;
    }
    if (QFileInfo(fileName).suffix().isEmpty()) {
        fileName += '.' + ScenarioSuffix;
    }
    ScenarioFileName = fileName;
    if (QFileInfo::exists(fileName) &&
        !Dialogs.MessageBox(this, QStringLiteral("Overwrite File?"), QStringLiteral("Warning"),
                            velostra::TMessageButtons::OkCancel)) {
        return;
    }

    velostra::TScenarioEnding ending;
    ending.Name = QFileInfo(fileName).completeBaseName().toStdString();
    ending.ClockMHz = velostra::ClockSpeeds[ClockSpeedOf(Sim->ClockFactor())].MHzText;
    if (Sim->Emu->GetModel() == velostra::TChipModel::Silicon) {
        ending.Model = "silicon";
    }
    ending.StopStep = recording.Elapsed(Sim->StepCount());
    const auto resets = std::count_if(recording.Actions().begin(), recording.Actions().end(),
                                      [](const velostra::TRecordedAction& action) {
                                          return action.Kind == velostra::TRecordedKind::Reset;
                                      });
    ending.Comments.push_back(
        "Recorded in Velostra: " +
        std::to_string(static_cast<long long>(recording.Actions().size()) - resets) +
        " presses and releases and " + std::to_string(resets) + " resets over " +
        std::to_string(ending.StopStep) + " steps.");
    if (recording.Skipped() > 0) {
        ending.Comments.push_back(std::to_string(recording.Skipped()) +
                                  " mouse events could not be written: a second button on a "
                                  "device already held, or a release without its press.");
    }
    ending.Comments.push_back("Replay: velostra-run PROGRAM.hex --layout LAYOUT.pel --scenario " +
                              QFileInfo(fileName).fileName().toStdString());
    for (int pin = 0; pin < velostra::ChipPinCount; ++pin) {
        const bool joined =
            std::any_of(Sim->Joins().begin(), Sim->Joins().end(),
                        [pin](const TJoin& join) { return join.ChipPin->Index == pin; });
        if (joined) {
            ending.Pins.push_back({pin, velostra::ReadChipPin(*Sim->Emu, pin) ? 1 : 0});
        }
    }
    ending.Registers = RecordingVariables();

    const std::string error = velostra::WriteFileAtomically(
        QFile::encodeName(fileName).toStdString(), recording.ScenarioText(ending));
    if (!error.empty()) {
        Dialogs.MessageBox(this, QString::fromStdString(error), QStringLiteral("Error"),
                           velostra::TMessageButtons::Ok);
        return;
    }
    ScenarioRecorder->Stop();
}

int TForm1::TickBatch(int batch) const
{
    if (!ScenarioRecorder || !ScenarioRecorder->IsRecording() || batch <= 0) {
        return batch;
    }
    const long long done = ScenarioRecorder->Recording.Elapsed(Sim->StepCount());
    return batch - static_cast<int>(done % batch);
}

std::vector<velostra::TRegisterExpectation> TForm1::RecordingVariables() const
{
    std::vector<velostra::TRegisterExpectation> variables;
    if (!Cod) {
        return variables;
    }
    for (const velostra::TCodSymbol& symbol : Cod->Symbols) {
        if (symbol.Kind == velostra::CodSymbolKind::Variable && symbol.Value >= 0 &&
            symbol.Value <= 0xFF) {
            variables.push_back(
                {symbol.Value, Sim->Emu->GetFileRegister(symbol.Value), symbol.Name});
        }
    }
    return variables;
}
