// TForm1: the program as written. The .cod file beside a HEX (or made by assembling a source
// with gpasm) gives the Source window, the Watch window's variables and the listing's tooltips;
// Step Over, Step Out and Run to Cursor run with a temporary stop; programs reload, open from the
// command line and from files dropped on the window.
#include "main_window.h"

#include "assembler.h"
#include "pic_emu.h"
#include "source_window.h"
#include "watch_window.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMimeData>
#include <QTextBlock>
#include <QUrl>

#include <algorithm>

namespace {
const QString SourceFileFilter =
    QStringLiteral("Assembly source (*.asm *.s *.inc);;All Files (*.*)");

QString ToQString(const std::string& text) { return QString::fromStdString(text); }

bool IsSourceFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("asm") || suffix == QLatin1String("s");
}

// Reads a source file for display; a file above this size is not a PIC16F84 program's source.
constexpr qint64 MaxSourceFileBytes = 4 * 1024 * 1024;
} // namespace

QString TForm1::BesideCodPath(const QString& hexPath)
{
    const QFileInfo info(hexPath);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".cod"));
}

void TForm1::LoadSource(const QString& hexPath, const QString& codPath,
                        const QString& sourceFolder)
{
    Cod.reset();
    SourcePaths.clear();
    QString note;
    if (QFileInfo(codPath).isFile()) {
        velostra::TCodReadResult read =
            velostra::ReadCodFileAt(QFile::encodeName(codPath).toStdString());
        if (!read.Ok) {
            note = QStringLiteral("No source: ") + ToQString(read.Error);
        } else if (!velostra::CodeImageMatches(read.Cod, ProgramWords)) {
            note = QStringLiteral("No source: ") + QFileInfo(codPath).fileName() +
                   QStringLiteral(" was made from another build of ") +
                   QFileInfo(hexPath).fileName();
        } else {
            Cod = std::move(read.Cod);
        }
    }
    SourceNote = note;
    ChangedNote.clear();
    ShowNotes();

    std::vector<QString> names;
    std::vector<std::optional<QString>> texts;
    if (Cod) {
        const QString folder =
            sourceFolder.isEmpty() ? QFileInfo(codPath).absolutePath() : sourceFolder;
        for (const std::string& recorded : Cod->SourceFiles) {
            const QString path = ToQString(velostra::ResolveSourcePath(
                recorded, QFile::encodeName(folder).toStdString()));
            SourcePaths.push_back(path);
            names.push_back(QFileInfo(ToQString(recorded)).fileName());
            QFile file(path);
            if (path.isEmpty() || file.size() > MaxSourceFileBytes ||
                !file.open(QIODevice::ReadOnly)) {
                texts.push_back(std::nullopt);
                continue;
            }
            texts.push_back(QString::fromUtf8(file.readAll()));
        }
    }
    if (names.empty()) {
        frmSource->Clear();
        frmSource->hide();
    } else {
        frmSource->SetSources(names, texts);
        ShowSourceWindow();
    }

    std::vector<std::pair<std::string, int>> variables;
    if (Cod) {
        for (const velostra::TCodSymbol& symbol : Cod->Symbols) {
            if (symbol.Kind == velostra::CodSymbolKind::Variable) {
                variables.emplace_back(symbol.Name, symbol.Value);
            }
        }
    }
    // In memory order, as the program lays them out (the .cod lists them by name).
    std::stable_sort(variables.begin(), variables.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    frmWatch->SetVariables(variables);
    frmWatch->MarkStop(*Sim->Emu);
    StopwatchStart = Sim->StepCount();
    ShowSourceLine();
    UpdateWatchWindow();
}

bool TForm1::OpenProgramFile(const QString& path)
{
    StopTick();
    HighlightRow = 0;
    SetReadyControls();
    bool loaded = false;
    if (IsSourceFile(path)) {
        // gpasm writes into a private folder, removed once the program and its source are read.
        const velostra::TAssembleResult assembled =
            velostra::AssembleWithGpasm(QFile::encodeName(path).toStdString());
        if (!assembled.Ok) {
            QStringList lines;
            for (const std::string& message : assembled.Messages) {
                lines << ToQString(message);
            }
            Dialogs.MessageBoxWithDetail(this, ToQString(assembled.Error), lines.join('\n'),
                                         QStringLiteral("Error"), velostra::TMessageButtons::Ok);
            HighlightRow = Sim->Emu->GetPC();
            gridProgram->viewport()->update();
            return false;
        }
        loaded = LoadHexProgram(ToQString(assembled.HexPath), ToQString(assembled.CodPath),
                                ToQString(assembled.SourceFolder));
    } else {
        loaded = LoadHexProgram(path, QString(), QString());
    }
    if (loaded) {
        WatchProgramFile(path);
    }
    return loaded;
}

void TForm1::WatchProgramFile(const QString& path)
{
    ProgramPath = QFileInfo(path).absoluteFilePath();
    if (!ProgramWatcher->files().isEmpty()) {
        ProgramWatcher->removePaths(ProgramWatcher->files());
    }
    QStringList watched = {ProgramPath};
    if (IsSourceFile(path)) {
        for (const QString& source : SourcePaths) {
            if (!source.isEmpty()) {
                watched << source;
            }
        }
    }
    watched.removeDuplicates();
    ProgramWatcher->addPaths(watched);
}

void TForm1::ProgramFileChanged(const QString& path)
{
    // Editors often replace the file: watch the new one under the same name.
    if (QFileInfo::exists(path) && !ProgramWatcher->files().contains(path)) {
        ProgramWatcher->addPath(path);
    }
    ChangedNote =
        QFileInfo(path).fileName() + QStringLiteral(" changed on disk: File > Reload Program (Ctrl+R)");
    ShowNotes();
}

void TForm1::ShowNotes()
{
    QStringList notes;
    for (const QString& note : {ChangedNote, ModelNote, SourceNote}) {
        if (!note.isEmpty()) {
            notes << note;
        }
    }
    StatusNote->setText(notes.join(QStringLiteral("  |  ")));
}

void TForm1::OpenSourceClick()
{
    const QString fileName = Dialogs.GetOpenFileName(this, QString(), SourceFileFilter);
    if (fileName.isEmpty()) {
        return;
    }
    if (!QFileInfo(fileName).isFile()) {
        Dialogs.MessageBox(this, "File '" + fileName + "' not found", QStringLiteral("Error"),
                           velostra::TMessageButtons::Ok);
        return;
    }
    OpenProgramFile(fileName);
}

void TForm1::ReloadProgramClick()
{
    if (ProgramPath.isEmpty()) {
        return;
    }
    OpenProgramFile(ProgramPath);
}

// The first time a tool window shows, it goes over the right-hand side of the main window (the
// listing's side, which the source repeats), `fromTop` pixels down, so the layout stays in view.
void TForm1::PlaceToolWindow(QWidget* window, int fromTop)
{
    if (window->property("placed").toBool()) {
        return;
    }
    window->setProperty("placed", true);
    const QRect main = frameGeometry();
    const int left = std::max(main.left(), main.right() - window->width() - 8);
    const int top = std::min(main.top() + fromTop, std::max(main.top(), main.bottom() - window->height()));
    window->move(left, top);
}

void TForm1::ShowSourceWindow()
{
    if (frmSource->FileCount() == 0) {
        return;
    }
    PlaceToolWindow(frmSource, 60);
    frmSource->show();
    frmSource->raise();
    ShowSourceLine();
}

void TForm1::ShowWatchWindow()
{
    PlaceToolWindow(frmWatch, frameGeometry().height() - frmWatch->height() - 30);
    frmWatch->show();
    frmWatch->raise();
    UpdateWatchWindow();
}

void TForm1::ShowSourceLine()
{
    if (!Cod || !frmSource->isVisible()) {
        return;
    }
    const auto current = velostra::SourceLineAt(*Cod, Sim->Emu->GetPC());
    frmSource->ShowCurrentLine(current ? current->File : -1, current ? current->Line : 0);
    const auto breakpoint = Breakpoint >= 0 ? velostra::SourceLineAt(*Cod, Breakpoint)
                                            : std::optional<velostra::TSourceLine>();
    frmSource->ShowBreakpointLine(breakpoint ? breakpoint->File : -1,
                                  breakpoint ? breakpoint->Line : 0);
}

void TForm1::SourceMarginClicked(int file, int line)
{
    if (!Cod) {
        return;
    }
    const auto address = velostra::AddressOfLine(*Cod, file, line);
    if (!address || *address >= gridProgram->rowCount()) {
        return;
    }
    if (*address == Breakpoint) {
        ClearBreakpoint(*address);
    } else {
        SetBreakpoint(*address);
    }
    gridProgram->viewport()->update();
    ShowSourceLine();
}

void TForm1::RunToSourceLine(int file, int line)
{
    if (!Cod) {
        return;
    }
    if (const auto address = velostra::AddressOfLine(*Cod, file, line)) {
        RunToAddress(*address);
    }
}

QString TForm1::AsmToolTip(int row) const
{
    if (!Cod) {
        return QString();
    }
    QString tip;
    const std::string label = velostra::LabelAt(*Cod, row);
    if (!label.empty()) {
        tip = ToQString(label) + QStringLiteral(":\n");
    }
    if (const auto line = velostra::SourceLineAt(*Cod, row)) {
        const auto file = static_cast<std::size_t>(line->File);
        const QString name = file < Cod->SourceFiles.size()
                                 ? QFileInfo(ToQString(Cod->SourceFiles[file])).fileName()
                                 : QString();
        tip += name + ':' + QString::number(line->Line);
        if (const velostra::TSourceView* view = frmSource->SourceView(line->File)) {
            const QString text =
                view->document()->findBlockByNumber(line->Line - 1).text().trimmed();
            if (!text.isEmpty()) {
                tip += QStringLiteral("  ") + text;
            }
        }
    }
    return tip;
}

// Temporary stops

void TForm1::StartTemporaryRun(velostra::TRunUntil::TGoal goal, int address)
{
    if (!btnStep->isEnabled()) {
        return; // running: the commands wait for a stop
    }
    TemporaryStop = std::make_unique<velostra::TRunUntil>(*Sim, goal, address);
    btnStartClick();
    ShowDown(btnStart);
}

void TForm1::btnStepOverClick()
{
    const int target = velostra::StepOverTarget(*Sim->Emu, ProgramWords);
    if (target < 0) {
        btnStepClick();
        return;
    }
    StartTemporaryRun(velostra::TRunUntil::TGoal::ReturnTo, target);
}

void TForm1::btnStepOutClick() { StartTemporaryRun(velostra::TRunUntil::TGoal::LeaveRoutine, -1); }

void TForm1::RunToAddress(int address)
{
    StartTemporaryRun(velostra::TRunUntil::TGoal::Address, address);
}

void TForm1::RunToCursorClick()
{
    const int row = gridProgram->currentRow();
    if (row >= 0) {
        RunToAddress(row);
    }
}

// The Watch window

void TForm1::UpdateWatchWindow()
{
    if (!frmWatch->isVisible()) {
        return;
    }
    frmWatch->ShowValues(*Sim->Emu);
    frmWatch->ShowStopwatch(Sim->StepCount() - StopwatchStart, ClockMHzSetting());
}

double TForm1::ClockMHzSetting() const { return Sim->ClockFactor() * 4.0; }

void TForm1::WatchAtStop()
{
    if (!frmWatch->isVisible()) {
        return;
    }
    frmWatch->MarkStop(*Sim->Emu);
    frmWatch->ShowStopwatch(Sim->StepCount() - StopwatchStart, ClockMHzSetting());
}

// Files dropped on the window and named on the command line

void TForm1::OpenFiles(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (QFileInfo(path).suffix().compare(QLatin1String("pel"), Qt::CaseInsensitive) == 0) {
            if (MayLoseLayoutChanges()) {
                OpenLayoutFile(path);
            }
        } else {
            OpenProgramFile(path);
        }
    }
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls()) {
        for (const QUrl& url : event->mimeData()->urls()) {
            const QString suffix = QFileInfo(url.toLocalFile()).suffix().toLower();
            if (url.isLocalFile() && (suffix == QLatin1String("hex") || suffix == QLatin1String("asm") ||
                                      suffix == QLatin1String("s") || suffix == QLatin1String("pel"))) {
                event->acceptProposedAction();
                return;
            }
        }
    }
}

void TForm1::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            paths << url.toLocalFile();
        }
    }
    event->acceptProposedAction();
    // Opened from the event loop, after the drag has finished.
    QMetaObject::invokeMethod(this, [this, paths] { OpenFiles(paths); }, Qt::QueuedConnection);
}
