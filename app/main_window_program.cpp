// TForm1: loading a HEX program into the listing and the emulator, the breakpoint, the current
// instruction, and the RAM and EEPROM windows.
#include "main_window.h"

#include "disassembler.h"
#include "hex_file.h"
#include "pic_emu.h"

#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>

namespace {
constexpr int IdItemHeightPx = 13;
const QString HexFileFilter = QStringLiteral("Hex files (*.hex);;All Files (*.*)");

QString ToQString(const std::string& text) { return QString::fromStdString(text); }
} // namespace

// The run controls go to the stopped state first; that stays whatever happens next.
void TForm1::SetReadyControls()
{
    ApplyRunCommand(velostra::TRunCommand::Load);
    for (QToolButton* button : {btnStart, btnStep, btnPause, btnStop}) {
        button->setChecked(false);
    }
}

void TForm1::LoadHexFile()
{
    // Nothing executes while program memory is replaced; the controls go to Ready.
    StopTick();
    HighlightRow = 0;
    SetReadyControls();
    const QString fileName =
        Dialogs.GetOpenFileName(this, UnderStartDir(QStringLiteral("Hex Files")), HexFileFilter);
    LoadHexProgram(fileName, QString(), QString());
}

bool TForm1::LoadHexProgram(const QString& fileName, const QString& codPath,
                            const QString& sourceFolder)
{
    // When nothing is loaded, the chip keeps its program and its place: the listing shows the
    // current row where the program counter is.
    const auto keepProgram = [this] {
        HighlightRow = Sim->Emu->GetPC();
        gridProgram->viewport()->update();
    };
    if (!QFileInfo(fileName).isFile()) {
        if (!fileName.isEmpty()) {
            Dialogs.MessageBox(this, ToQString(velostra::FileNotFoundText(fileName.toStdString())),
                               QStringLiteral("Error"), velostra::TMessageButtons::Ok);
        }
        keepProgram();
        return false;
    }

    // A line too short for its fields throws: the load is abandoned and the application's
    // error handler reports it.
    // Read aside: a file that fails leaves the loaded program's words as they were.
    std::vector<std::string> hexLines;
    std::vector<std::string> programWords;
    std::vector<std::string> idWords;
    const velostra::HexLoadResult result = velostra::ReadHexProgram(
        QFile::encodeName(fileName).toStdString(), hexLines, programWords, idWords);
    if (result.Status != velostra::HexLoadStatus::Ok) {
        Dialogs.MessageBoxWithDetail(
            this, ToQString(result.Message),
            ToQString(velostra::HexErrorDetailText(fileName.toStdString(), result)),
            QStringLiteral("Error"), velostra::TMessageButtons::Ok);
        keepProgram();
        return false;
    }
    ProgramWords = std::move(programWords);
    IdWords = std::move(idWords);

    LB_ID->clear();
    for (const std::string& word : IdWords) {
        auto* item = new QListWidgetItem(ToQString(word), LB_ID);
        item->setSizeHint(QSize(0, IdItemHeightPx));
    }

    const int rows = static_cast<int>(ProgramWords.size());
    gridProgram->setRowCount(rows);
    // The breakpoint stays on its row; when the new program has no such row, the mark went with
    // it, and a breakpoint that cannot be seen or cleared must not stop a run.
    if (Breakpoint >= rows) {
        Breakpoint = -1;
    }
    for (int row = 0; row < rows; ++row) {
        gridProgram->SetCellText(row, velostra::HexColumn, ToQString(ProgramWords[row]));
    }
    for (int row = 0; row < rows; ++row) {
        gridProgram->SetCellText(row, velostra::AddrColumn, ToQString(velostra::HexText(row, 3)));
        gridProgram->SetCellText(row, velostra::AsmColumn,
                                 ToQString(Disassemble(ProgramWords[row])));
    }
    gridProgram->viewport()->update();

    PrepareChipForProgram();
    Sim->LoadProgram(ProgramWords);
    ShowChipModel();

    btnStart->setEnabled(true);
    Start1->setEnabled(true);
    btnStep->setEnabled(true);
    Step1->setEnabled(true);
    LoadSource(fileName, codPath.isEmpty() ? BesideCodPath(fileName) : codPath, sourceFolder);
    return true;
}

void TForm1::SetBreakpoint(int row)
{
    for (int other = 0; other < gridProgram->rowCount(); ++other) {
        if (!gridProgram->CellText(other, velostra::BrkColumn).isEmpty()) {
            gridProgram->SetCellText(other, velostra::BrkColumn, QString());
        }
    }
    gridProgram->SetCellText(row, velostra::BrkColumn,
                             QString::fromLatin1(velostra::BreakpointMark));
    Breakpoint = row;
    ShowSourceLine();
}

void TForm1::ClearBreakpoint(int row)
{
    gridProgram->SetCellText(row, velostra::BrkColumn, QString());
    Breakpoint = -1;
    ShowSourceLine();
}

void TForm1::gridProgramMouseUp(QMouseEvent* event)
{
    const QModelIndex cell = gridProgram->indexAt(event->position().toPoint());
    if (!cell.isValid() || cell.column() != velostra::BrkColumn) {
        return;
    }
    const int row = cell.row();
    if (row == Breakpoint) {
        ClearBreakpoint(row);
    } else {
        SetBreakpoint(row);
    }
    gridProgram->viewport()->update();
}

void TForm1::ShowCurrentInstruction()
{
    HighlightRow = Sim->Emu->GetPC();
    // Past the last loaded word there is no row to select; the highlight then shows nowhere.
    if (HighlightRow < gridProgram->rowCount()) {
        gridProgram->setCurrentCell(HighlightRow, std::max(gridProgram->currentColumn(), 0));
    }
    gridProgram->viewport()->update();
    ShowSourceLine();
    WatchAtStop();
}

void TForm1::UpdateRamWindow()
{
    UpdateWatchWindow();
    if (!frmFileReg->isVisible()) {
        return;
    }
    frmFileReg->ShowRegisters(*Sim->Emu);
}

void TForm1::UpdateEepromWindow()
{
    if (!frmEEPROM->isVisible()) {
        return;
    }
    frmEEPROM->ShowEeprom(*Sim->Emu);
}

// A window's outer size. Before it was first shown its frame is not known yet; the main
// window's frame stands in for it.
QSize TForm1::OuterSize(const QWidget* window) const
{
    const QSize outer = window->frameGeometry().size();
    if (outer != window->size()) {
        return outer;
    }
    return window->size() + (frameGeometry().size() - size());
}

// Bottom-left corner of the main window, above the status bar.
void TForm1::PlaceRamWindow()
{
    const QRect main = frameGeometry();
    frmFileReg->move(main.left(), main.top() + main.height() - OuterSize(frmFileReg).height() -
                                      StatusBar1->height());
}

// Just right of where the RAM window goes.
void TForm1::PlaceEepromWindow()
{
    const QRect main = frameGeometry();
    frmEEPROM->move(main.left() + OuterSize(frmFileReg).width(), main.top() + main.height() -
                                                                     OuterSize(frmEEPROM).height() -
                                                                     StatusBar1->height());
}

void TForm1::ShowRamWindow()
{
    if (!frmFileReg->isVisible()) {
        PlaceRamWindow();
    }
    frmFileReg->show();
    frmFileReg->raise();
}

void TForm1::ShowEepromWindow()
{
    if (!frmEEPROM->isVisible()) {
        PlaceEepromWindow();
    }
    frmEEPROM->show();
    frmEEPROM->raise();
}

void TForm1::ArrangeWindows()
{
    PlaceRamWindow();
    PlaceEepromWindow();
}
