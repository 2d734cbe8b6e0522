// TForm1: the chip model. Simple (the default) is the instruction-accurate model; Silicon adds
// indirect addressing, DC, PCLATH, two-cycle instructions, SLEEP and the watchdog. The choice
// takes effect at the next Reset or program load; a program that relies on what the simple model
// leaves out gets a note beside the status panels.
#include "main_window.h"

#include "pic_emu.h"
#include "pic_model_scan.h"

namespace {
QString ModelName(velostra::TChipModel model)
{
    return model == velostra::TChipModel::Silicon ? QStringLiteral("Silicon model")
                                                  : QStringLiteral("Simple model");
}
} // namespace

void TForm1::ChooseChipModel(velostra::TChipModel model)
{
    ChosenModel = model;
    Sim->Emu->SetModel(model);
    ModelSimple1->setChecked(model == velostra::TChipModel::Simple);
    ModelSilicon1->setChecked(model == velostra::TChipModel::Silicon);
    ShowChipModel();
}

void TForm1::ShowChipModel()
{
    const velostra::TChipModel running = Sim->Emu->GetModel();
    QString text = ModelName(running);
    if (running != ChosenModel) {
        text += QStringLiteral(" (") + ModelName(ChosenModel) + QStringLiteral(" at the next Reset)");
    }
    StatusModel->setText(text);
    StatusModel->setToolTip(QStringLiteral("Emulation > Chip Model"));
}

void TForm1::PrepareChipForProgram()
{
    Sim->Emu->SetConfigWord(velostra::ConfigWordFromIdWords(IdWords));
    Sim->Emu->SetClockHz(static_cast<long long>(Sim->ClockFactor() * 4.0e6));
    const velostra::TSimpleModelGaps gaps = velostra::ScanSimpleModelGaps(ProgramWords);
    ModelNote = gaps.Any() && ChosenModel == velostra::TChipModel::Simple
                    ? QString::fromStdString(gaps.Note)
                    : QString();
}

int TForm1::ExecutedCount() const
{
    // The silicon model counts time in cycles: two for a jump, one asleep.
    return Sim->Emu->GetModel() == velostra::TChipModel::Silicon
               ? static_cast<int>(static_cast<uint32_t>(Sim->Emu->GetCycleCount()))
               : Sim->Emu->GetInstructionCount();
}
