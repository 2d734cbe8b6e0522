// TForm1, the main window: toolbar, menus, status bar, the layout group and the program listing
// group. It owns the engine (the emulator, the bound plug-ins and the layout lists) and the
// loaded program's word lists.
#pragma once

#include "dialogs.h"
#include "eeprom_window.h"
#include "file_reg_window.h"
#include "layout_image.h"
#include "layout_records.h"
#include "logic_capture_observer.h"
#include "plugin_api.h"
#include "program_grid.h"
#include "propagation.h"
#include "cod_file.h"
#include "run_control.h"
#include "run_until.h"
#include "scenario_recorder.h"
#include "simulation.h"
#include "speed_reading.h"

#include <QAction>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CPicEmu;
class QFileSystemWatcher;
class TfrmAbout;
class TfrmSplash;
namespace velostra {
class TLogicAnalyzerWindow;
}
class TfrmSource;
class TfrmWatch;

class TForm1 : public QMainWindow {
public:
    // Builds the window, loads the move icon and the plug-ins (writing to `splash` when given),
    // arms the splash's hide timer, then creates the About, RAM and EEPROM windows hidden.
    // Throws std::runtime_error when a bitmap it needs is missing.
    TForm1(velostra::TDialogs& dialogs, TfrmSplash* splash);
    ~TForm1() override;

    // The engine the window shares with velostra-run: the emulator (Sim->Emu), the plug-in entry
    // points, the layout lists (ChipPins, Devices, Containers, Joins) and the clock factor.
    std::unique_ptr<velostra::TSimulation> Sim;

    // Program loading and the listing.
    void LoadHexFile();
    // Loads a HEX file as Open Hex does after its dialog, with the source its .cod file names
    // (`codPath`, or the .cod beside the file when empty; sources are looked for in
    // `sourceFolder`, or the .cod's folder). False when nothing was loaded.
    bool LoadHexProgram(const QString& fileName, const QString& codPath,
                        const QString& sourceFolder);
    void SetBreakpoint(int row);
    void ClearBreakpoint(int row);
    void ShowCurrentInstruction();
    void gridProgramMouseUp(QMouseEvent* event);

    // The program as written (main_window_source.cpp): the .cod file's source, variables and
    // labels; Step Over, Step Out and Run to Cursor; reloading; files from the command line and
    // dropped on the window.
    // Opens a program file: a .hex as Open Hex does, a .asm (or .s) assembled by gpasm first.
    bool OpenProgramFile(const QString& path);
    // Opens each file: .pel as a layout (asking about unsaved changes), anything else a program.
    void OpenFiles(const QStringList& paths);
    void OpenSourceClick();
    void ReloadProgramClick();
    void ShowSourceWindow();
    void ShowWatchWindow();
    // Marks the current instruction's line and the breakpoint's line in the Source window.
    void ShowSourceLine();
    void SourceMarginClicked(int file, int line);
    void RunToSourceLine(int file, int line);
    // "label:\nfile.asm:12  movwf PORTB" for the listing's Asm cell of `row`.
    QString AsmToolTip(int row) const;
    void btnStepOverClick();
    void btnStepOutClick();
    void RunToCursorClick();
    void RunToAddress(int address);
    void UpdateWatchWindow();
    // At a stop: the Watch window's values, with those changed since the last stop marked.
    void WatchAtStop();
    QString ProgramPath;                   // the file the program came from (.hex or .asm)
    std::optional<velostra::TCodFile> Cod; // the loaded program's debug information
    std::vector<QString> SourcePaths;      // where each of Cod's source files was found
    std::unique_ptr<velostra::TRunUntil> TemporaryStop; // Step Over, Step Out, Run to Cursor
    long long StopwatchStart = 0;          // the engine's step count at Reset, load or Zero
    QFileSystemWatcher* ProgramWatcher = nullptr;
    QLabel* StatusNote = nullptr; // a note about the loaded program, beside the status panels
    TfrmSource* frmSource = nullptr;
    TfrmWatch* frmWatch = nullptr;
    QAction* OpenSource1 = nullptr;
    QAction* ReloadProgram1 = nullptr;
    QAction* StepOver1 = nullptr;
    QAction* StepOut1 = nullptr;
    QAction* RunToCursor1 = nullptr;
    QAction* Source1 = nullptr;
    QAction* Watch1 = nullptr;
    QString SourceNote;  // why the loaded program shows no source, if it could
    QString ChangedNote; // the program file changed on disk
    // Beside the status panels: the notes above and the model's, one line.
    void ShowNotes();

    // The chip model (main_window_model.cpp): Simple or Silicon, from the next Reset or load.
    void ChooseChipModel(velostra::TChipModel model);
    // The model running now, and the one chosen when it waits for a Reset.
    void ShowChipModel();
    // Before a program load: the configuration word, the clock, and the note about what the
    // simple model leaves out.
    void PrepareChipForProgram();
    // The chip's running count for the speed reading: instructions, or cycles in the silicon model.
    int ExecutedCount() const;
    velostra::TChipModel ChosenModel = velostra::TChipModel::Simple;
    QString ModelNote; // what the loaded program uses that the simple model leaves out
    QMenu* ChipModel1 = nullptr;
    QAction* ModelSimple1 = nullptr;
    QAction* ModelSilicon1 = nullptr;
    QLabel* StatusModel = nullptr;

    // Memory windows.
    void UpdateRamWindow();
    void UpdateEepromWindow();
    void ShowRamWindow();
    void ShowEepromWindow();
    void ArrangeWindows();

    // Plug-ins and the layout tools.
    void LoadPlugins();
    void PluginButtonClick(int tag);
    void btnDeleteClick();
    void btnJoinClick();
    void RedrawLayout();

    // Layout file commands.
    void ClearLayout1Click();
    void LoadLayout();
    // Opens a layout file as Open Layout does after its dialog.
    void OpenLayoutFile(const QString& fileName);
    void SaveLayout();

    // Layout canvas and layout files
    enum class TDragMode { dmNone, dmJoin, dmMove };
    // Mouse handlers of imgLayout, given image coordinates; any button acts the same.
    void imgLayoutMouseDown(int x, int y);
    void imgLayoutMouseMove(int x, int y);
    void imgLayoutMouseUp(int x, int y);
    // Destroys every device, frees the joins and frames, redraws; no question asked.
    void ClearLayout();
    // True when there are no unsaved layout edits or the user agrees to lose them ("Lose
    // Changes?", OK); false when the user keeps them (Cancel).
    bool MayLoseLayoutChanges();
    // Where imgLayout lies inside grpLayout, the parent of the device panels.
    velostra::TPoint ImageOffset() const;
    TDragMode DragMode = TDragMode::dmNone;
    int JoinStartX = 0;
    int JoinStartY = 0;
    TPluginContainer* MovingContainer = nullptr; // the frame of the device being dragged
    int GrabX = 0;                               // mouse position inside the dragged device
    int GrabY = 0;
    bool LayoutChanged = false; // unsaved layout edits
    QString SaveDialogFileName; // the save dialog keeps the last name chosen

    // Run commands and the clock speed.
    void btnStartClick();
    void btnStepClick();
    void btnPauseClick();
    void btnStopClick();
    void btnResetClick();
    // The Watch window's stopwatch starts again from now.
    void ZeroStopwatch();
    void N2501Click();
    void N1001Click();
    void N501Click();
    void N11Click();
    void N011Click();
    void N0011Click();

    // Window commands.
    void ShowHelp();
    void ShowAbout();
    void FormResize();

    // Presses a button of group 1 (Start, Step, Pause, Halt) and releases the others.
    void ShowDown(QToolButton* button);

    // Run control
    // The 50 ms tick: one batch of instructions, the device update and the status bar.
    void EmuTick();
    // Every second from start-up: the achieved speed, then the RAM and EEPROM windows.
    void TimerEmuSpeedTimer();
    // An unconditional pin propagation along Joins, then every device redraws; pauses when the
    // listing marks the PC's row as the breakpoint.
    void UpdateDevices();
    // Stops the tick, if running, and the speed reading's run clock.
    void StopTick();
    QTimer* TickTimerId = nullptr; // the periodic tick, active while running
    QTimer* TimerEmuSpeed = nullptr;
    double ClockMHz = 0;
    int InstructionsPerSec = 0;
    // The speed reading's own clock: monotonic milliseconds (tests set their own). The reading
    // counts only time the emulation was running, and drops the slow note for a window that held
    // a start, pause, halt, reset or breakpoint.
    std::function<int64_t()> MonotonicMs;
    velostra::TSpeedReading SpeedReading;

    velostra::TDialogs& Dialogs;
    QString StartDir;
    std::vector<std::string> ProgramWords;
    std::vector<std::string> IdWords;
    int SelectedPlugin = -1;
    int HighlightRow = 0;
    int Breakpoint = -1; // the one breakpoint address, -1 for none; the listing draws it
    int TickPeriod = 50;
    QImage MoveIcon;

    QWidget* ClientArea = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton* btnOpenHex = nullptr;
    QToolButton* btnOpenLayout = nullptr;
    QToolButton* btnSaveLayout = nullptr;
    QToolButton* btnStart = nullptr;
    QToolButton* btnStep = nullptr;
    QToolButton* btnPause = nullptr;
    QToolButton* btnStop = nullptr;
    QToolButton* btnReset = nullptr;
    QToolButton* btnRAM = nullptr;
    QToolButton* btnEEPROM = nullptr;
    QToolButton* btnArrow = nullptr;
    QToolButton* btnDelete = nullptr;
    QToolButton* btnJoin = nullptr;
    std::vector<QToolButton*> PluginButtons;
    QButtonGroup* ToolGroup = nullptr;

    QGroupBox* grpLayout = nullptr;
    velostra::TLayoutImage* imgLayout = nullptr;
    QGroupBox* grpProgInfo = nullptr;
    velostra::TProgramGrid* gridProgram = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QListWidget* LB_ID = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    std::array<QLabel*, 3> StatusPanels{};

    QMenuBar* MainMenu1 = nullptr;
    QAction* ClearLayout1 = nullptr;
    QAction* OpenHex1 = nullptr;
    QAction* OpenLayout1 = nullptr;
    QAction* SaveLayout1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* Start1 = nullptr;
    QAction* Step1 = nullptr;
    QAction* Pause1 = nullptr;
    QAction* Stop1 = nullptr;
    QAction* Reset1 = nullptr;
    QMenu* Speed1 = nullptr;
    QAction* N2501 = nullptr; // "10MHz"
    QAction* N1001 = nullptr; // "4MHz"
    QAction* N501 = nullptr;  // "0.4MHz"
    QAction* N11 = nullptr;   // "0.04MHz"
    QAction* N011 = nullptr;  // "0.004MHz"
    QAction* N0011 = nullptr; // "0.0004MHz"
    QAction* Arrange1 = nullptr;
    QAction* FileRegisters1 = nullptr;
    QAction* EEPROM1 = nullptr;
    QAction* Contents1 = nullptr;
    QAction* About1 = nullptr;
    QAction* About2 = nullptr;

    TfrmSplash* frmSplash = nullptr;
    TfrmAbout* frmAbout = nullptr;
    TfrmFileReg* frmFileReg = nullptr;
    TfrmEEPROM* frmEEPROM = nullptr;

    // The logic analyzer and the scenario recorder (main_window_tools.cpp). Their observers are
    // declared after the engine, so they leave it before it goes.
    void ShowLogicAnalyzer();
    // Record Scenario...: starts a recording, or stops it and saves the scenario.
    void RecordScenario1Click();
    // The program restarts (the EEPROM stays) and the devices are made afresh, as a replay
    // starts; then every mouse press and release on a device is recorded.
    void StartScenarioRecording();
    // The save dialog, then the scenario file; a cancelled dialog keeps recording.
    void StopScenarioRecording();
    // The steps the tick runs: while recording, up to the next batch end counted from the
    // recording's start, so devices update at the steps a replay updates them.
    int TickBatch(int batch) const;
    // The expect-register lines' variables: the .cod file's cblock names and their values.
    std::vector<velostra::TRegisterExpectation> RecordingVariables() const;
    QAction* LogicAnalyzer1 = nullptr;
    QAction* RecordScenario1 = nullptr;
    velostra::TLogicAnalyzerWindow* frmLogicAnalyzer = nullptr;
    std::unique_ptr<velostra::TLogicCaptureObserver> LogicRecorder;
    std::unique_ptr<velostra::TScenarioRecorder> ScenarioRecorder;
    QString ScenarioFileName;           // the save dialog offers the last name chosen
    std::string RecordingCircuit;       // the program and circuit the recording began with

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The window's close box asks before unsaved layout edits are lost.
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateSourceWindows();
    void CreateToolBar();
    void CreateMenus();
    void CreateGroups();
    void CreateStatusBar();
    void SetListingColumns();
    void SetReadyControls();
    QString UnderStartDir(const QString& relative) const;
    QSize OuterSize(const QWidget* window) const;
    void PlaceRamWindow();
    void PlaceEepromWindow();
    void SetClockSpeed(int speed);
    static QString BesideCodPath(const QString& hexPath);
    void LoadSource(const QString& hexPath, const QString& codPath, const QString& sourceFolder);
    void WatchProgramFile(const QString& path);
    void ProgramFileChanged(const QString& path);
    void StartTemporaryRun(velostra::TRunUntil::TGoal goal, int address);
    double ClockMHzSetting() const;
    void PlaceToolWindow(QWidget* window, int fromTop);
    std::array<QAction*, 6> ClockItems{}; // the clock menu's items in the clock table's order

    // Run control
    void CreateRunTimers();
    // Enables and disables the run buttons and their menu items as `command` leaves them.
    void ApplyRunCommand(velostra::TRunCommand command);
    // Resets the chip, keeping the speed reading's count of executed instructions.
    void ResetChip();
};
