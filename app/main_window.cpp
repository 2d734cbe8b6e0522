// TForm1: construction, toolbar, menus, status bar, the resize rule, plug-in buttons, the About
// box and help.
#include "main_window.h"

#include "about_window.h"
#include "artwork.h"
#include "clock_speed.h"
#include "glyph.h"
#include "layout_snapshot.h"
#include "pic_emu.h"
#include "pic_model_scan.h"
#include "plugin_loader.h"
#include "source_window.h"
#include "splash_window.h"
#include "watch_window.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLayout>
#include <QMenuBar>
#include <QFileSystemWatcher>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QUrl>

namespace {
constexpr int DefaultWidthPx = 900;
constexpr int DefaultHeightPx = 700;
constexpr int MinimumWidthPx = 600;
constexpr int MinimumHeightPx = 400;
constexpr int ToolBarHeightPx = 34;
constexpr int ButtonSizePx = 28;
constexpr int BevelWidthPx = 10;
constexpr int GroupTopPx = 35;
constexpr int GroupHeightMarginPx = 54;
constexpr int StatusBarHeightPx = 19;
constexpr const char* MoveIconPath = "icons/move.bmp";

QFrame* MakeBevel(QWidget* parent)
{
    auto* bevel = new QFrame(parent);
    bevel->setFrameShape(QFrame::VLine);
    bevel->setFrameShadow(QFrame::Raised);
    bevel->setFixedSize(BevelWidthPx, ButtonSizePx);
    return bevel;
}
} // namespace

TForm1::TForm1(velostra::TDialogs& dialogs, TfrmSplash* splash)
    : Sim(std::make_unique<velostra::TSimulation>(nullptr)), Dialogs(dialogs), frmSplash(splash)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Velostra v0.4"));
    setWindowIcon(velostra::WindowIcon());
    velostra::SetWindowLook(*this);
    setMinimumSize(MinimumWidthPx, MinimumHeightPx);
    resize(DefaultWidthPx, DefaultHeightPx);

    ClientArea = new QWidget(this);
    ClientArea->setAutoFillBackground(true);
    setCentralWidget(ClientArea);
    CreateToolBar();
    CreateMenus();
    CreateGroups();
    CreateStatusBar();

    // The start-up directory, then the run defaults, the move icon, the first drawing of the
    // layout and the plug-ins. The engine made the emulator and the chip pins.
    StartDir = QDir::currentPath();
    TickPeriod = 50;
    Sim->SetClockFactor(1.0);
    CreateRunTimers();
    MoveIcon = velostra::LoadBitmapFile(QString::fromLatin1(MoveIconPath));
    Sim->LayoutParent = grpLayout;
    Sim->ImageOffset = ImageOffset();
    Sim->MoveIconHeight = MoveIcon.height();
    RedrawLayout();
    LoadPlugins();
    SelectedPlugin = -1;
    SetListingColumns();
    if (frmSplash != nullptr) {
        frmSplash->Timer1->start();
    }

    frmAbout = new TfrmAbout(this);
    frmFileReg = new TfrmFileReg(this);
    frmEEPROM = new TfrmEEPROM(this);
    CreateSourceWindows();
    ClientArea->installEventFilter(this);
    FormResize();
}

TForm1::~TForm1() = default;

void TForm1::CreateSourceWindows()
{
    frmSource = new TfrmSource(this);
    frmSource->OnMarginClicked = [this](int file, int line) { SourceMarginClicked(file, line); };
    frmSource->OnRunToLine = [this](int file, int line) { RunToSourceLine(file, line); };
    frmWatch = new TfrmWatch(this);
    frmWatch->OnZero = [this] { ZeroStopwatch(); };
    frmWatch->ResolveName = [this](const QString& name) -> std::optional<int> {
        if (!Cod) {
            return std::nullopt;
        }
        const auto symbol = velostra::FindSymbol(*Cod, name.toStdString());
        if (!symbol || symbol->Kind == velostra::CodSymbolKind::Label) {
            return std::nullopt;
        }
        return symbol->Value;
    };
    ProgramWatcher = new QFileSystemWatcher(this);
    connect(ProgramWatcher, &QFileSystemWatcher::fileChanged, this,
            [this](const QString& path) { ProgramFileChanged(path); });

    gridProgram->viewport()->installEventFilter(this);
    gridProgram->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(gridProgram, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex cell = gridProgram->indexAt(at);
        if (!cell.isValid() || !RunToCursor1->isEnabled()) {
            return;
        }
        QMenu menu(this);
        QAction* run = menu.addAction(QStringLiteral("Run to Cursor"));
        if (menu.exec(gridProgram->viewport()->mapToGlobal(at)) == run) {
            RunToAddress(cell.row());
        }
    });
    setAcceptDrops(true);
}

void TForm1::CreateToolBar()
{
    ToolBar1 = new QToolBar(ClientArea);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setGeometry(0, 0, DefaultWidthPx, ToolBarHeightPx);
    ToolBar1->setContentsMargins(0, 0, 0, 0);
    ToolBar1->layout()->setSpacing(0);
    ToolBar1->layout()->setContentsMargins(0, 0, 0, 0);

    const auto addButton = [this](velostra::TToolbarGlyph glyph, const char* name,
                                  const QString& hint) {
        auto* button = new QToolButton(ToolBar1);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoRaise(true);
        button->setFixedSize(ButtonSizePx, ButtonSizePx);
        button->setIcon(velostra::GlyphIcon(velostra::ToolbarGlyphStrip(glyph)));
        button->setIconSize(QSize(velostra::GlyphSizePx, velostra::GlyphSizePx));
        button->setToolTip(hint);
        ToolBar1->addWidget(button);
        return button;
    };
    using velostra::TToolbarGlyph;
    btnOpenHex = addButton(TToolbarGlyph::OpenHex, "btnOpenHex", QStringLiteral("Open Hex"));
    btnOpenLayout =
        addButton(TToolbarGlyph::OpenLayout, "btnOpenLayout", QStringLiteral("Open Layout"));
    btnSaveLayout =
        addButton(TToolbarGlyph::SaveLayout, "btnSaveLayout", QStringLiteral("Save Layout"));
    ToolBar1->addWidget(MakeBevel(ToolBar1));
    btnStart = addButton(TToolbarGlyph::Start, "btnStart", QStringLiteral("Start"));
    btnStep = addButton(TToolbarGlyph::Step, "btnStep", QStringLiteral("Step"));
    btnPause = addButton(TToolbarGlyph::Pause, "btnPause", QStringLiteral("Pause"));
    btnStop = addButton(TToolbarGlyph::Halt, "btnStop", QStringLiteral("Halt"));
    btnReset = addButton(TToolbarGlyph::Reset, "btnReset", QStringLiteral("Reset"));
    ToolBar1->addWidget(MakeBevel(ToolBar1));
    btnRAM = addButton(TToolbarGlyph::Ram, "btnRAM", QStringLiteral("RAM Window"));
    btnEEPROM = addButton(TToolbarGlyph::Eeprom, "btnEEPROM", QStringLiteral("EEPROM Window"));
    ToolBar1->addWidget(MakeBevel(ToolBar1));
    btnArrow = addButton(TToolbarGlyph::Select, "btnArrow", QStringLiteral("Select"));
    btnDelete = addButton(TToolbarGlyph::Delete, "btnDelete", QStringLiteral("Delete"));
    btnJoin = addButton(TToolbarGlyph::Join, "btnJoin", QStringLiteral("Create Join"));

    // Group 1: at most one down, all may be up; clicking the button that is down releases it.
    for (QToolButton* button : {btnStart, btnStep, btnPause, btnStop}) {
        button->setCheckable(true);
        button->setEnabled(false);
        connect(button, &QToolButton::toggled, this, [this, button](bool down) {
            if (down) {
                ShowDown(button);
            }
        });
    }
    btnReset->setEnabled(false);

    // Group 2: the layout tools and the plug-in buttons, exactly one down.
    ToolGroup = new QButtonGroup(this);
    ToolGroup->setExclusive(true);
    for (QToolButton* button : {btnArrow, btnDelete, btnJoin}) {
        button->setCheckable(true);
        ToolGroup->addButton(button);
    }
    btnArrow->setChecked(true);

    // Commands run from the event loop, so an error escaping one reaches the application's
    // handler without unwinding through the toolkit.
    const auto onClick = [this](QToolButton* button, void (TForm1::*handler)()) {
        connect(
            button, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); },
            Qt::QueuedConnection);
    };
    onClick(btnOpenHex, &TForm1::LoadHexFile);
    onClick(btnOpenLayout, &TForm1::LoadLayout);
    onClick(btnSaveLayout, &TForm1::SaveLayout);
    onClick(btnStart, &TForm1::btnStartClick);
    onClick(btnStep, &TForm1::btnStepClick);
    onClick(btnPause, &TForm1::btnPauseClick);
    onClick(btnStop, &TForm1::btnStopClick);
    onClick(btnReset, &TForm1::btnResetClick);
    onClick(btnRAM, &TForm1::ShowRamWindow);
    onClick(btnEEPROM, &TForm1::ShowEepromWindow);
    onClick(btnArrow, &TForm1::btnDeleteClick);
    onClick(btnDelete, &TForm1::btnDeleteClick);
    onClick(btnJoin, &TForm1::btnJoinClick);
}

void TForm1::CreateMenus()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    const auto addItem = [this](QMenu* menu, const QString& caption, const char* name,
                                auto handler) {
        QAction* item = menu->addAction(caption);
        item->setObjectName(QString::fromLatin1(name));
        connect(
            item, &QAction::triggered, this, [this, handler] { handler(this); },
            Qt::QueuedConnection);
        return item;
    };

    QMenu* file = MainMenu1->addMenu(QStringLiteral("&File"));
    ClearLayout1 = addItem(file, QStringLiteral("&Clear Layout"), "ClearLayout1",
                           [](TForm1* form) { form->ClearLayout1Click(); });
    file->addSeparator();
    OpenHex1 = addItem(file, QStringLiteral("Open &Hex..."), "OpenHex1",
                       [](TForm1* form) { form->LoadHexFile(); });
    OpenSource1 = addItem(file, QStringLiteral("Open So&urce..."), "OpenSource1",
                          [](TForm1* form) { form->OpenSourceClick(); });
    ReloadProgram1 = addItem(file, QStringLiteral("&Reload Program"), "ReloadProgram1",
                             [](TForm1* form) { form->ReloadProgramClick(); });
    OpenLayout1 = addItem(file, QStringLiteral("&Open Layout..."), "OpenLayout1",
                          [](TForm1* form) { form->LoadLayout(); });
    file->addSeparator();
    SaveLayout1 = addItem(file, QStringLiteral("&Save Layout"), "SaveLayout1",
                          [](TForm1* form) { form->SaveLayout(); });
    file->addSeparator();
    Exit1 = addItem(file, QStringLiteral("E&xit"), "Exit1", [](TForm1* form) {
        if (form->MayLoseLayoutChanges()) {
            QCoreApplication::exit(0);
        }
    });

    // A menu item runs the button's handler; Start, Pause and Halt then show their button down.
    QMenu* emulation = MainMenu1->addMenu(QStringLiteral("&Emulation"));
    Start1 = addItem(emulation, QStringLiteral("&Start"), "Start1", [](TForm1* form) {
        form->btnStartClick();
        form->ShowDown(form->btnStart);
    });
    Step1 = addItem(emulation, QStringLiteral("S&tep"), "Step1",
                    [](TForm1* form) { form->btnStepClick(); });
    Pause1 = addItem(emulation, QStringLiteral("&Pause"), "Pause1", [](TForm1* form) {
        form->btnPauseClick();
        form->ShowDown(form->btnPause);
    });
    Stop1 = addItem(emulation, QStringLiteral("&Halt"), "Stop1", [](TForm1* form) {
        form->btnStopClick();
        form->ShowDown(form->btnStop);
    });
    Reset1 = addItem(emulation, QStringLiteral("&Reset"), "Reset1",
                     [](TForm1* form) { form->btnResetClick(); });
    emulation->addSeparator();
    StepOver1 = addItem(emulation, QStringLiteral("Step O&ver"), "StepOver1",
                        [](TForm1* form) { form->btnStepOverClick(); });
    StepOut1 = addItem(emulation, QStringLiteral("Step O&ut"), "StepOut1",
                       [](TForm1* form) { form->btnStepOutClick(); });
    RunToCursor1 = addItem(emulation, QStringLiteral("Run to &Cursor"), "RunToCursor1",
                           [](TForm1* form) { form->RunToCursorClick(); });
    for (QAction* item : {StepOver1, StepOut1, RunToCursor1}) {
        item->setEnabled(false);
    }
    emulation->addSeparator();
    for (QAction* item : {Start1, Step1, Pause1, Stop1, Reset1}) {
        item->setEnabled(false);
    }
    // The debugger keys users know; the toolbar's hints name them too.
    const std::array<std::pair<QAction*, QKeySequence>, 15> shortcuts = {{
        {ClearLayout1, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {OpenHex1, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {OpenLayout1, QKeySequence(Qt::CTRL | Qt::Key_L)},
        {SaveLayout1, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {Exit1, QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {Start1, QKeySequence(Qt::Key_F5)},
        {Step1, QKeySequence(Qt::Key_F11)},
        {Pause1, QKeySequence(Qt::Key_F6)},
        {Stop1, QKeySequence(Qt::SHIFT | Qt::Key_F5)},
        {Reset1, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F5)},
        {OpenSource1, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
        {ReloadProgram1, QKeySequence(Qt::CTRL | Qt::Key_R)},
        {StepOver1, QKeySequence(Qt::Key_F10)},
        {StepOut1, QKeySequence(Qt::SHIFT | Qt::Key_F11)},
        {RunToCursor1, QKeySequence(Qt::CTRL | Qt::Key_F10)},
    }};
    for (const auto& [item, keys] : shortcuts) {
        item->setShortcut(keys);
        item->setShortcutContext(Qt::ApplicationShortcut);
    }
    // In the Source window Ctrl+F10 runs to the line of its own cursor.
    RunToCursor1->setShortcutContext(Qt::WindowShortcut);
    RecordScenario1 = addItem(emulation, QStringLiteral("Record &Scenario..."), "RecordScenario1",
                              [](TForm1* form) { form->RecordScenario1Click(); });
    RecordScenario1->setCheckable(true);
    Speed1 = emulation->addMenu(QStringLiteral("&Clock Speed"));
    Speed1->setObjectName(QStringLiteral("Speed1"));
    auto* clockGroup = new QActionGroup(this);
    clockGroup->setExclusive(true);
    // One item per entry of the clock table, fastest first, under the menu's item names.
    const std::array<std::pair<const char*, void (TForm1::*)()>, velostra::ClockSpeeds.size()>
        clockItems = {{{"N2501", &TForm1::N2501Click},
                       {"N1001", &TForm1::N1001Click},
                       {"N501", &TForm1::N501Click},
                       {"N11", &TForm1::N11Click},
                       {"N011", &TForm1::N011Click},
                       {"N0011", &TForm1::N0011Click}}};
    for (std::size_t speed = 0; speed < clockItems.size(); ++speed) {
        const auto handler = clockItems[speed].second;
        QAction* item = addItem(
            Speed1, QString::fromLatin1(velostra::ClockSpeeds[speed].MHzText) + "MHz",
            clockItems[speed].first, [handler](TForm1* form) { (form->*handler)(); });
        item->setCheckable(true);
        clockGroup->addAction(item);
        ClockItems[speed] = item;
    }
    ChipModel1 = emulation->addMenu(QStringLiteral("Chip &Model"));
    ChipModel1->setObjectName(QStringLiteral("ChipModel1"));
    auto* modelGroup = new QActionGroup(this);
    modelGroup->setExclusive(true);
    ModelSimple1 = addItem(ChipModel1, QStringLiteral("&Simple"), "ModelSimple1", [](TForm1* form) {
        form->ChooseChipModel(velostra::TChipModel::Simple);
    });
    ModelSilicon1 = addItem(ChipModel1, QStringLiteral("S&ilicon"), "ModelSilicon1",
                            [](TForm1* form) { form->ChooseChipModel(velostra::TChipModel::Silicon); });
    for (QAction* item : {ModelSimple1, ModelSilicon1}) {
        item->setCheckable(true);
        modelGroup->addAction(item);
    }
    ModelSimple1->setChecked(true);
    N2501 = ClockItems[0];
    N1001 = ClockItems[1];
    N501 = ClockItems[2];
    N11 = ClockItems[3];
    N011 = ClockItems[4];
    N0011 = ClockItems[5];
    N1001->setChecked(true);

    QMenu* window = MainMenu1->addMenu(QStringLiteral("&Window"));
    Arrange1 = addItem(window, QStringLiteral("&Arrange"), "Arrange1",
                       [](TForm1* form) { form->ArrangeWindows(); });
    window->addSeparator();
    FileRegisters1 = addItem(window, QStringLiteral("&File Registers"), "FileRegisters1",
                             [](TForm1* form) { form->ShowRamWindow(); });
    EEPROM1 = addItem(window, QStringLiteral("&EEPROM"), "EEPROM1",
                      [](TForm1* form) { form->ShowEepromWindow(); });
    Source1 = addItem(window, QStringLiteral("&Source"), "Source1",
                      [](TForm1* form) { form->ShowSourceWindow(); });
    Watch1 = addItem(window, QStringLiteral("&Watch"), "Watch1",
                     [](TForm1* form) { form->ShowWatchWindow(); });
    Source1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U));
    Watch1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
    Arrange1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    FileRegisters1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    EEPROM1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));

    LogicAnalyzer1 = addItem(window, QStringLiteral("&Logic Analyzer"), "LogicAnalyzer1",
                             [](TForm1* form) { form->ShowLogicAnalyzer(); });
    LogicAnalyzer1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));

    QMenu* help = MainMenu1->addMenu(QStringLiteral("&Help"));
    Contents1 = addItem(help, QStringLiteral("&Emulator Help..."), "Contents1",
                        [](TForm1* form) { form->ShowHelp(); });
    About1 = addItem(help, QStringLiteral("&PIC16F84 Help..."), "About1",
                     [](TForm1* form) { form->ShowAbout(); });
    About1->setEnabled(false);
    About2 = addItem(help, QStringLiteral("&About..."), "About2",
                     [](TForm1* form) { form->ShowAbout(); });
    Contents1->setShortcut(QKeySequence(Qt::Key_F1));
    for (std::size_t speed = 0; speed < ClockItems.size(); ++speed) {
        ClockItems[speed]->setShortcut(
            QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + static_cast<int>(speed))));
    }
}

void TForm1::CreateGroups()
{
    grpLayout = new QGroupBox(QStringLiteral("Layout"), ClientArea);
    grpLayout->setObjectName(QStringLiteral("grpLayout"));
    grpLayout->setGeometry(0, GroupTopPx, 553, 590);
    imgLayout = new velostra::TLayoutImage(grpLayout);
    imgLayout->setObjectName(QStringLiteral("imgLayout"));
    imgLayout->move(3, 15);
    imgLayout->ResizeBitmap(542, 570);
    imgLayout->OnMouseDown = [this](QMouseEvent* event) {
        imgLayoutMouseDown(event->position().toPoint().x(), event->position().toPoint().y());
    };
    imgLayout->OnMouseMove = [this](QMouseEvent* event) {
        imgLayoutMouseMove(event->position().toPoint().x(), event->position().toPoint().y());
    };
    imgLayout->OnMouseUp = [this](QMouseEvent* event) {
        imgLayoutMouseUp(event->position().toPoint().x(), event->position().toPoint().y());
    };

    grpProgInfo = new QGroupBox(QStringLiteral("Program ROM"), ClientArea);
    grpProgInfo->setObjectName(QStringLiteral("grpProgInfo"));
    grpProgInfo->setGeometry(560, GroupTopPx, 329, 590);
    gridProgram = new velostra::TProgramGrid(grpProgInfo);
    gridProgram->setObjectName(QStringLiteral("gridProgram"));
    gridProgram->setGeometry(8, 32, 240, 590 - 32 - 4);
    gridProgram->HighlightRow = [this] { return HighlightRow; };
    gridProgram->OnMouseUp = [this](QMouseEvent* event) { gridProgramMouseUp(event); };

    const auto addLabel = [this](const QString& text, int left, int top) {
        auto* label = new QLabel(text, grpProgInfo);
        label->move(left, top);
        label->adjustSize();
        return label;
    };
    Label5 = addLabel(QStringLiteral("Brk"), 8, 16);
    Label6 = addLabel(QStringLiteral("Addr"), 30, 16);
    Label7 = addLabel(QStringLiteral("Hex"), 72, 16);
    Label8 = addLabel(QStringLiteral("Asm"), 154, 16);
    Label4 = addLabel(QStringLiteral("ID"), 251, 16);
    LB_ID = new QListWidget(grpProgInfo);
    LB_ID->setObjectName(QStringLiteral("LB_ID"));
    LB_ID->setGeometry(251, 33, 57, 110);
}

void TForm1::CreateStatusBar()
{
    StatusBar1 = new QStatusBar(ClientArea);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setGeometry(0, 627, 892, StatusBarHeightPx);
    const std::array<QString, 3> texts = {QStringLiteral("Clock Mhz:"),
                                          QStringLiteral("Instructions/sec:"),
                                          QStringLiteral("Emulation Speed:")};
    const std::array<int, 3> widths = {120, 170, 50};
    StatusNote = new QLabel(StatusBar1);
    StatusNote->setObjectName(QStringLiteral("StatusNote"));
    for (size_t i = 0; i < StatusPanels.size(); ++i) {
        auto* panel = new QLabel(texts[i], StatusBar1);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setMinimumWidth(widths[i]);
        // The last panel runs to the right edge.
        const bool last = i + 1 == StatusPanels.size();
        if (!last) {
            panel->setFixedWidth(widths[i]);
        }
        StatusBar1->addWidget(panel, last ? 1 : 0);
        StatusPanels[i] = panel;
    }
    StatusBar1->addPermanentWidget(StatusNote);
    StatusModel = new QLabel(QStringLiteral("Simple model"), StatusBar1);
    StatusModel->setObjectName(QStringLiteral("StatusModel"));
    StatusModel->setFrameShape(QFrame::Panel);
    StatusModel->setFrameShadow(QFrame::Sunken);
    StatusBar1->addPermanentWidget(StatusModel);
}

void TForm1::SetListingColumns()
{
    const std::array<int, 4> widths = {20, 40, 80, 120};
    for (int column = 0; column < 4; ++column) {
        gridProgram->setColumnWidth(column, widths[column]);
    }
    // Each heading starts where its column does: the previous heading's left + that column + 2.
    const std::array<QLabel*, 4> headings = {Label5, Label6, Label7, Label8};
    headings[0]->move(gridProgram->x(), headings[0]->y());
    for (int column = 1; column < 4; ++column) {
        headings[column]->move(headings[column - 1]->x() + widths[column - 1] + 2,
                               headings[column]->y());
    }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ClientArea && event->type() == QEvent::Resize) {
        FormResize();
    }
    // The listing's Asm cell names the word's label and source line.
    if (watched == gridProgram->viewport() && event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex cell = gridProgram->indexAt(help->pos());
        const QString tip = cell.isValid() && cell.column() == velostra::AsmColumn
                                ? AsmToolTip(cell.row())
                                : QString();
        if (tip.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), tip, gridProgram->viewport());
        }
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::FormResize()
{
    const int clientWidth = ClientArea->width();
    const int clientHeight = ClientArea->height();
    ToolBar1->resize(clientWidth, ToolBarHeightPx);
    grpProgInfo->move(clientWidth - grpProgInfo->width(), grpProgInfo->y());
    grpLayout->resize(grpProgInfo->x() - 1, grpLayout->height());
    const int height = clientHeight - GroupHeightMarginPx;
    grpLayout->resize(grpLayout->width(), height);
    imgLayout->ResizeBitmap(grpLayout->width() - 6, grpLayout->height() - 18);
    grpProgInfo->resize(grpProgInfo->width(), height);
    gridProgram->resize(gridProgram->width(), grpProgInfo->height() - gridProgram->y() - 4);
    RedrawLayout();
    StatusBar1->setGeometry(0, clientHeight - StatusBar1->height(), clientWidth,
                            StatusBar1->height());
}

void TForm1::LoadPlugins()
{
    std::vector<TCreatePluginObjectFunc> creators = Sim->CreateFuncs();
    std::vector<TGetPluginInfoFunc> infos = Sim->InfoFuncs();
    velostra::LoadPlugins(
        creators, infos,
        [this](const QString& line) {
            if (frmSplash != nullptr) {
                frmSplash->AddLoadingLine(line);
            }
        },
        [this](int index, const QString& name, const QImage& glyph) {
            auto* button = new QToolButton(ToolBar1);
            button->setObjectName("PluginButton" + QString::number(index));
            button->setAutoRaise(true);
            button->setFixedSize(ButtonSizePx, ButtonSizePx);
            button->setCheckable(true);
            button->setIcon(velostra::GlyphIcon(glyph));
            const QImage first = velostra::GlyphImage(glyph, 0);
            button->setIconSize(first.size().boundedTo(QSize(ButtonSizePx - 4, ButtonSizePx - 4)));
            button->setToolTip(name);
            ToolBar1->addWidget(button);
            ToolGroup->addButton(button);
            connect(
                button, &QToolButton::clicked, this, [this, index] { PluginButtonClick(index); },
                Qt::QueuedConnection);
            PluginButtons.push_back(button);
        });
    Sim->SetPlugins(std::move(creators), std::move(infos));
}

void TForm1::PluginButtonClick(int tag) { SelectedPlugin = tag; }

void TForm1::ShowDown(QToolButton* button)
{
    for (QToolButton* other : {btnStart, btnStep, btnPause, btnStop}) {
        if (other != button) {
            other->setChecked(false);
        }
    }
    button->setChecked(true);
}

void TForm1::SetClockSpeed(int speed)
{
    Sim->SetClockFactor(velostra::ClockSpeeds[static_cast<std::size_t>(speed)].ClockFactor);
    // The silicon model's watchdog and EEPROM write times are real time at the clock.
    Sim->Emu->SetClockHz(static_cast<long long>(Sim->ClockFactor() * 4.0e6));
    ClockItems[static_cast<std::size_t>(speed)]->setChecked(true);
}

void TForm1::N2501Click() { SetClockSpeed(0); }

void TForm1::N1001Click() { SetClockSpeed(1); }

void TForm1::N501Click() { SetClockSpeed(2); }

void TForm1::N11Click() { SetClockSpeed(3); }

void TForm1::N011Click() { SetClockSpeed(4); }

void TForm1::N0011Click() { SetClockSpeed(5); }

QString TForm1::UnderStartDir(const QString& relative) const
{
    return StartDir.endsWith('/') ? StartDir + relative : StartDir + '/' + relative;
}

void TForm1::ShowHelp()
{
    // With no browser or document opener on the desktop the user is told where the page is, so
    // it can be opened by hand.
    const QString helpFile = UnderStartDir(QStringLiteral("Help/EmuHelp.html"));
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(helpFile))) {
        Dialogs.MessageBox(this,
                           "The help page could not be opened. Open it in a web browser: " +
                               QDir::toNativeSeparators(helpFile),
                           QStringLiteral("Help"), velostra::TMessageButtons::Ok);
    }
}

void TForm1::ShowAbout() { frmAbout->ShowFadingIn(); }
