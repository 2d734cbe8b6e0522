// The logic analyzer window: the pin list, the trace view with its axis, marks and cursors, the
// redraw at batch ends, the VCD export and Clear.
#include "logic_analyzer_window.h"

#include "clock_speed.h"
#include "pic_emu.h"
#include "simulation.h"
#include "vcd_writer.h"
#include "velostra_version.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velostra {

namespace {

constexpr int DefaultWidthPx = 920;
constexpr int DefaultHeightPx = 540;
constexpr int PinListWidthPx = 96;
constexpr int MinTickSpacingPx = 90;
constexpr double ZoomButtonFactor = 0.5;
const QString VcdFilter = QStringLiteral("Value Change Dump (*.vcd)");
const QString VcdSuffix = QStringLiteral("vcd");

const QColor BackgroundColor(24, 26, 30);
const QColor GridColor(52, 56, 64);
const QColor TextColor(200, 204, 210);
const QColor OutputColor(90, 230, 120);
const QColor InputColor(90, 230, 120, 95); // an input is drawn dimmer
const QColor ResetColor(255, 160, 60);
const QColor CutColor(240, 80, 80);
const QColor CursorAColor(250, 220, 70);
const QColor CursorBColor(80, 200, 250);

QString ToQString(const std::string& text) { return QString::fromStdString(text); }

} // namespace

TLogicTraceView::TLogicTraceView(QWidget* parent, const TLogicCapture& capture)
    : QWidget(parent), Capture(capture)
{
    setObjectName(QStringLiteral("LogicTraceView"));
    setMouseTracking(true);
    setMinimumSize(320, AxisHeightPx + 2 * RowHeightPx);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int TLogicTraceView::RowAt(int y) const
{
    if (y < AxisHeightPx) {
        return -1;
    }
    const int row = (y - AxisHeightPx) / RowHeightPx;
    return row < static_cast<int>(Pins.size()) ? row : -1;
}

long long TLogicTraceView::CursorStepAt(double traceX, int pin) const
{
    const auto step = static_cast<long long>(std::llround(Axis.StepAt(traceX)));
    const auto reach = static_cast<long long>(std::floor(SnapPx * Axis.StepsPerPixel));
    std::optional<long long> best;
    const auto consider = [&](int candidate) {
        const std::optional<long long> edge = Capture.NearestEdge(candidate, step, reach);
        if (edge && (!best || std::llabs(*edge - step) < std::llabs(*best - step))) {
            best = edge;
        }
    };
    if (pin >= 0) {
        consider(pin);
    } else {
        for (const int shown : Pins) {
            consider(shown);
        }
    }
    return best.value_or(step);
}

double TLogicTraceView::TimeNsAt(double step, long long stepNs) const
{
    return (step - static_cast<double>(Capture.OriginStep())) * static_cast<double>(stepNs);
}

QString TLogicTraceView::HoverText(int x, int y) const
{
    if (x < NameWidthPx || !Capture.Started()) {
        return QString();
    }
    const long long stepNs = StepNs ? StepNs() : 1;
    const auto step = static_cast<long long>(std::floor(Axis.StepAt(x - NameWidthPx)));
    const QString at =
        QStringLiteral(" at ") + ToQString(DurationText((step - Capture.OriginStep()) * stepNs));
    const int row = RowAt(y);
    if (row < 0) {
        return at.mid(4);
    }
    const int pin = Pins[static_cast<std::size_t>(row)];
    const QString name = QString::fromLatin1(ChipPinName(pin));
    const std::optional<TLogicChange> state = Capture.StateAt(step);
    if (!state) {
        return name + QStringLiteral(": not recorded") + at;
    }
    const bool high = (state->Pins & PinLevelBit(pin)) != 0;
    const bool input = (state->Pins & PinTrisBit(pin)) != 0;
    return name + QStringLiteral(" = ") + (high ? '1' : '0') +
           (input ? QStringLiteral(" (input)") : QStringLiteral(" (output)")) + at;
}

void TLogicTraceView::ApplyFollow()
{
    // A record shorter than the view grows from the left edge.
    if (static_cast<double>(Capture.EndStep() - Capture.OriginStep()) >
        TraceWidth() * Axis.StepsPerPixel) {
        Axis.ShowEnd(static_cast<double>(Capture.EndStep()), TraceWidth());
    } else {
        Axis.FirstStep = static_cast<double>(Capture.OriginStep());
    }
}

void TLogicTraceView::paintEvent(QPaintEvent* event)
{
    static_cast<void>(event);
    QPainter painter(this);
    painter.fillRect(rect(), BackgroundColor);
    const long long stepNs = StepNs ? StepNs() : 1;
    PaintAxis(painter, stepNs);
    PaintTraces(painter);
    PaintMarks(painter);
}

void TLogicTraceView::PaintAxis(QPainter& painter, long long stepNs) const
{
    painter.setPen(TextColor);
    painter.drawLine(NameWidthPx, AxisHeightPx - 1, width(), AxisHeightPx - 1);
    const double nsPerPixel = Axis.StepsPerPixel * static_cast<double>(stepNs);
    const double leftNs = TimeNsAt(Axis.FirstStep, stepNs);
    const double rightNs = leftNs + nsPerPixel * TraceWidth();
    const double largestNs = std::min(std::max(std::abs(leftNs), std::abs(rightNs)), 4.0e18);
    const TTickScale scale =
        TickScale(nsPerPixel, MinTickSpacingPx, static_cast<long long>(largestNs));
    const auto spacing = static_cast<double>(scale.SpacingNs);
    for (double tick = std::ceil(leftNs / spacing) * spacing;; tick += spacing) {
        const double x = NameWidthPx + (tick - leftNs) / nsPerPixel;
        if (x >= width()) {
            break;
        }
        painter.setPen(GridColor);
        painter.drawLine(QPointF(x, AxisHeightPx), QPointF(x, height()));
        painter.setPen(TextColor);
        painter.drawLine(QPointF(x, AxisHeightPx - 6), QPointF(x, AxisHeightPx - 1));
        painter.drawText(QPointF(x + 3, AxisHeightPx - 8),
                         ToQString(TimeText(std::llround(tick), scale.Unit)));
    }
}

void TLogicTraceView::PaintTraces(QPainter& painter) const
{
    const int traceWidth = TraceWidth();
    const std::vector<TLogicColumn> columns =
        LogicColumns(Capture, Axis.FirstStep, Axis.StepsPerPixel, traceWidth);
    // The direction each name is drawn with: as the pin stands at the view's right end.
    const auto nameStep = static_cast<long long>(
        std::min(Axis.StepAt(traceWidth), static_cast<double>(Capture.EndStep())));
    const std::optional<TLogicChange> nameState = Capture.StateAt(nameStep);
    for (std::size_t row = 0; row < Pins.size(); ++row) {
        const int pin = Pins[row];
        const TPinWord level = PinLevelBit(pin);
        const TPinWord tris = PinTrisBit(pin);
        const int top = AxisHeightPx + static_cast<int>(row) * RowHeightPx;
        const int high = top + (RowHeightPx - TraceHeightPx) / 2;
        const int low = high + TraceHeightPx;
        painter.setPen(GridColor);
        painter.drawLine(0, top + RowHeightPx - 1, width(), top + RowHeightPx - 1);
        const bool nameInput = nameState && (nameState->Pins & tris) != 0;
        painter.setPen(nameInput ? InputColor : OutputColor);
        painter.drawText(QRect(6, top, NameWidthPx - 8, RowHeightPx), Qt::AlignVCenter,
                         QString::fromLatin1(ChipPinName(pin)) +
                             (nameInput ? QStringLiteral(" in") : QString()));

        // Horizontal runs of one level and direction, joined by the edges between them.
        int runStart = -1;
        bool runHigh = false;
        bool runInput = false;
        const auto flush = [&](int end) {
            if (runStart >= 0) {
                painter.setPen(QPen(runInput ? InputColor : OutputColor, 2));
                const int y = runHigh ? high : low;
                painter.drawLine(NameWidthPx + runStart, y, NameWidthPx + end, y);
            }
            runStart = -1;
        };
        for (int c = 0; c < traceWidth; ++c) {
            const TLogicColumn& column = columns[static_cast<std::size_t>(c)];
            if (!column.Known) {
                flush(c);
                continue;
            }
            const bool isHigh = (column.After & level) != 0;
            const bool isInput = (column.After & tris) != 0;
            if ((column.Changed & level) != 0) {
                flush(c);
                painter.setPen(QPen(isInput ? InputColor : OutputColor, 2));
                painter.drawLine(NameWidthPx + c, high, NameWidthPx + c, low);
            } else if (runStart >= 0 && (runHigh != isHigh || runInput != isInput)) {
                flush(c);
            }
            if (runStart < 0) {
                runStart = c;
                runHigh = isHigh;
                runInput = isInput;
            }
        }
        flush(traceWidth);
    }
}

void TLogicTraceView::PaintMarks(QPainter& painter) const
{
    const auto markAt = [&](long long step, const QColor& color, const QString& label,
                            Qt::PenStyle style) {
        const double x = NameWidthPx + Axis.XOf(static_cast<double>(step));
        if (x < NameWidthPx || x > width()) {
            return;
        }
        painter.setPen(QPen(color, 1, style));
        painter.drawLine(QPointF(x, AxisHeightPx), QPointF(x, height()));
        painter.drawText(QPointF(x + 3, AxisHeightPx + 12), label);
    };
    for (const long long reset : Capture.Resets()) {
        markAt(reset, ResetColor, QStringLiteral("reset"), Qt::DashLine);
    }
    if (Capture.DroppedChanges() > 0) {
        markAt(Capture.FirstStep(), CutColor, QStringLiteral("older changes dropped"),
               Qt::DashLine);
    }
    if (CursorA) {
        markAt(*CursorA, CursorAColor, QStringLiteral("A"), Qt::SolidLine);
    }
    if (CursorB) {
        markAt(*CursorB, CursorBColor, QStringLiteral("B"), Qt::SolidLine);
    }
}

void TLogicTraceView::wheelEvent(QWheelEvent* event)
{
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) {
        return;
    }
    const double factor = std::pow(WheelZoomFactor, notches);
    if (Follow) {
        Axis.ZoomAt(TraceWidth(), factor);
        ApplyFollow();
    } else {
        Axis.ZoomAt(event->position().x() - NameWidthPx, factor);
    }
    update();
    event->accept();
}

void TLogicTraceView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    PressAt = at;
    Moved = false;
    LastDragX = at.x();
    Drag = TDrag::None;
    if (at.x() < NameWidthPx) {
        return;
    }
    const auto near = [&](const std::optional<long long>& cursor) {
        return cursor && std::abs(NameWidthPx + Axis.XOf(static_cast<double>(*cursor)) - at.x()) <=
                             CursorGrabPx;
    };
    if (near(CursorA)) {
        Drag = TDrag::CursorA;
    } else if (near(CursorB)) {
        Drag = TDrag::CursorB;
    } else {
        Drag = TDrag::Pan;
    }
}

void TLogicTraceView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (OnHover) {
        OnHover(HoverText(at.x(), at.y()));
    }
    if (Drag == TDrag::None || event->buttons() == Qt::NoButton) {
        return;
    }
    if ((at - PressAt).manhattanLength() > ClickSlopPx) {
        Moved = true;
    }
    if (!Moved) {
        return;
    }
    if (Drag == TDrag::Pan) {
        Axis.Pan(LastDragX - at.x());
        LastDragX = at.x();
        if (Follow) {
            Follow = false;
            if (OnFollowChanged) {
                OnFollowChanged();
            }
        }
    } else {
        const int row = RowAt(at.y());
        const long long step =
            CursorStepAt(at.x() - NameWidthPx, row < 0 ? -1 : Pins[static_cast<std::size_t>(row)]);
        (Drag == TDrag::CursorA ? CursorA : CursorB) = step;
        if (OnCursorsChanged) {
            OnCursorsChanged();
        }
    }
    update();
}

void TLogicTraceView::mouseReleaseEvent(QMouseEvent* event)
{
    const TDrag drag = Drag;
    Drag = TDrag::None;
    if (drag == TDrag::None || Moved) {
        return;
    }
    const QPoint at = event->position().toPoint();
    const int row = RowAt(at.y());
    const long long step =
        CursorStepAt(at.x() - NameWidthPx, row < 0 ? -1 : Pins[static_cast<std::size_t>(row)]);
    const bool second =
        event->button() == Qt::RightButton || (event->modifiers() & Qt::ShiftModifier) != 0;
    (second ? CursorB : CursorA) = step;
    if (OnCursorsChanged) {
        OnCursorsChanged();
    }
    update();
}

void TLogicTraceView::leaveEvent(QEvent* event)
{
    static_cast<void>(event);
    if (OnHover) {
        OnHover(QString());
    }
}

TLogicAnalyzerWindow::TLogicAnalyzerWindow(QWidget* parent, TSimulation& sim,
                                           TLogicCaptureObserver& recorder, TDialogs& dialogs)
    : QWidget(parent, Qt::Window), Sim(sim), Recorder(recorder), Dialogs(dialogs)
{
    setObjectName(QStringLiteral("frmLogicAnalyzer"));
    setWindowTitle(QStringLiteral("Logic Analyzer"));
    resize(DefaultWidthPx, DefaultHeightPx);

    lstPins = new QListWidget(this);
    lstPins->setObjectName(QStringLiteral("lstPins"));
    lstPins->setFixedWidth(PinListWidthPx);
    lstPins->setDragDropMode(QAbstractItemView::InternalMove);
    lstPins->setToolTip(QStringLiteral("Pins shown, top to bottom: tick to show, drag to order"));
    for (int pin = 0; pin < ChipPinCount; ++pin) {
        auto* item = new QListWidgetItem(QString::fromLatin1(ChipPinName(pin)), lstPins);
        item->setData(Qt::UserRole, pin);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
        item->setCheckState(Qt::Checked);
    }
    const auto makeButton = [this](const QString& text, const char* name, const QString& hint) {
        auto* button = new QToolButton(this);
        button->setText(text);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(hint);
        return button;
    };
    btnUp = makeButton(QStringLiteral("Up"), "btnUp", QStringLiteral("Move the pin up"));
    btnDown = makeButton(QStringLiteral("Down"), "btnDown", QStringLiteral("Move the pin down"));
    btnFollow = makeButton(QStringLiteral("Follow"), "btnFollow",
                           QStringLiteral("Keep the end of the run in view"));
    btnFollow->setCheckable(true);
    btnFollow->setChecked(true);
    btnZoomIn = makeButton(QStringLiteral("Zoom In"), "btnZoomIn", QStringLiteral("Zoom in"));
    btnZoomOut = makeButton(QStringLiteral("Zoom Out"), "btnZoomOut", QStringLiteral("Zoom out"));
    btnFit = makeButton(QStringLiteral("Fit"), "btnFit", QStringLiteral("Show the whole record"));
    btnClear = makeButton(QStringLiteral("Clear"), "btnClear",
                          QStringLiteral("Forget the record and start again now"));
    btnExportVcd = makeButton(QStringLiteral("Export VCD..."), "btnExportVcd",
                              QStringLiteral("Write the record as a Value Change Dump"));

    View = new TLogicTraceView(this, Recorder.Capture);
    View->StepNs = [this] { return StepNs(); };
    lblCursors = new QLabel(this);
    lblCursors->setObjectName(QStringLiteral("lblCursors"));
    lblHover = new QLabel(this);
    lblHover->setObjectName(QStringLiteral("lblHover"));
    lblHover->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblRecord = new QLabel(this);
    lblRecord->setObjectName(QStringLiteral("lblRecord"));

    auto* tools = new QHBoxLayout;
    for (QToolButton* button : {btnFollow, btnZoomIn, btnZoomOut, btnFit, btnClear, btnExportVcd}) {
        tools->addWidget(button);
    }
    tools->addStretch(1);
    tools->addWidget(lblRecord);
    auto* moves = new QHBoxLayout;
    moves->addWidget(btnUp);
    moves->addWidget(btnDown);
    auto* left = new QVBoxLayout;
    left->addWidget(lstPins, 1);
    left->addLayout(moves);
    auto* right = new QVBoxLayout;
    right->addLayout(tools);
    right->addWidget(View, 1);
    auto* texts = new QHBoxLayout;
    texts->addWidget(lblCursors, 1);
    texts->addWidget(lblHover, 1);
    right->addLayout(texts);
    auto* main = new QHBoxLayout(this);
    main->addLayout(left);
    main->addLayout(right, 1);

    RedrawTimer = new QTimer(this);
    RedrawTimer->setSingleShot(true);
    connect(RedrawTimer, &QTimer::timeout, this, [this] { Redraw(); });
    Recorder.OnBatchEnded = [this] { ScheduleRedraw(); };

    connect(lstPins, &QListWidget::itemChanged, this, [this] { ApplyPinList(); });
    connect(lstPins->model(), &QAbstractItemModel::rowsMoved, this, [this] { ApplyPinList(); });
    connect(btnUp, &QToolButton::clicked, this, [this] { MovePin(-1); });
    connect(btnDown, &QToolButton::clicked, this, [this] { MovePin(1); });
    connect(btnFollow, &QToolButton::toggled, this, [this](bool on) {
        View->Follow = on;
        Redraw();
    });
    connect(btnZoomIn, &QToolButton::clicked, this, [this] { ZoomBy(ZoomButtonFactor); });
    connect(btnZoomOut, &QToolButton::clicked, this, [this] { ZoomBy(1 / ZoomButtonFactor); });
    connect(btnFit, &QToolButton::clicked, this, [this] { FitAll(); });
    connect(btnClear, &QToolButton::clicked, this, [this] { ClearCapture(); });
    connect(
        btnExportVcd, &QToolButton::clicked, this, [this] { ExportVcd(); }, Qt::QueuedConnection);
    View->OnCursorsChanged = [this] { UpdateTexts(); };
    View->OnHover = [this](const QString& text) { lblHover->setText(text); };
    View->OnFollowChanged = [this] { btnFollow->setChecked(View->Follow); };
    ApplyPinList();
}

long long TLogicAnalyzerWindow::StepNs() const
{
    const double factor = Sim.ClockFactor();
    for (const TClockSpeed& speed : ClockSpeeds) {
        if (speed.ClockFactor == factor) {
            return speed.StepNs;
        }
    }
    return std::max(1LL, static_cast<long long>(std::llround(1000.0 / factor)));
}

void TLogicAnalyzerWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous() || Recorder.Attached()) {
        return;
    }
    // Opening the window starts a new record: what ran while it was closed is unknown.
    Recorder.Attach();
    View->CursorA.reset();
    View->CursorB.reset();
    View->Axis.StepsPerPixel =
        std::max(MinStepsPerPixel, static_cast<double>(Sim.BatchSize()) / View->TraceWidth());
    View->Axis.FirstStep = static_cast<double>(Recorder.Capture.OriginStep());
    Redraw();
}

void TLogicAnalyzerWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous()) {
        Recorder.Detach();
        RedrawTimer->stop();
    }
}

void TLogicAnalyzerWindow::ScheduleRedraw()
{
    if (RedrawTimer->isActive()) {
        return;
    }
    const qint64 elapsed = SinceRedraw.isValid() ? SinceRedraw.elapsed() : MinRedrawIntervalMs;
    if (elapsed >= MinRedrawIntervalMs) {
        Redraw();
    } else {
        RedrawTimer->start(static_cast<int>(MinRedrawIntervalMs - elapsed));
    }
}

void TLogicAnalyzerWindow::Redraw()
{
    ++Redraws;
    SinceRedraw.restart();
    Recorder.Dirty = false;
    if (View->Follow) {
        View->ApplyFollow();
    }
    UpdateTexts();
    View->update();
}

void TLogicAnalyzerWindow::UpdateTexts()
{
    const TLogicCapture& capture = Recorder.Capture;
    QString record = QString::number(capture.Size()) +
                     (capture.Size() == 1 ? QStringLiteral(" change") : QStringLiteral(" changes"));
    if (capture.DroppedChanges() > 0) {
        record += QStringLiteral(", ") + QString::number(capture.DroppedChanges()) +
                  QStringLiteral(" older dropped");
    }
    if (!Recorder.Attached()) {
        record += QStringLiteral(" (not recording)");
    }
    lblRecord->setText(record);

    const long long stepNs = StepNs();
    const auto timeOf = [&](long long step) {
        return ToQString(DurationText((step - capture.OriginStep()) * stepNs));
    };
    QString cursors;
    if (View->CursorA) {
        cursors += QStringLiteral("A ") + timeOf(*View->CursorA);
    }
    if (View->CursorB) {
        cursors += (cursors.isEmpty() ? QString() : QStringLiteral("   ")) + QStringLiteral("B ") +
                   timeOf(*View->CursorB);
    }
    if (View->CursorA && View->CursorB) {
        const TCursorReading reading = CursorReading(*View->CursorA, *View->CursorB, stepNs);
        cursors += QStringLiteral("   B - A = ") + ToQString(reading.Delta);
        if (!reading.Frequency.empty()) {
            cursors += QStringLiteral(" = ") + ToQString(reading.Frequency);
        }
    }
    lblCursors->setText(cursors);
}

void TLogicAnalyzerWindow::ApplyPinList()
{
    View->Pins.clear();
    for (int row = 0; row < lstPins->count(); ++row) {
        const QListWidgetItem* item = lstPins->item(row);
        if (item->checkState() == Qt::Checked) {
            View->Pins.push_back(item->data(Qt::UserRole).toInt());
        }
    }
    View->setMinimumHeight(TLogicTraceView::AxisHeightPx +
                           std::max<int>(static_cast<int>(View->Pins.size()), 1) *
                               TLogicTraceView::RowHeightPx);
    View->update();
}

void TLogicAnalyzerWindow::MovePin(int delta)
{
    const int row = lstPins->currentRow();
    const int target = row + delta;
    if (row < 0 || target < 0 || target >= lstPins->count()) {
        return;
    }
    QListWidgetItem* item = lstPins->takeItem(row);
    lstPins->insertItem(target, item);
    lstPins->setCurrentRow(target);
    ApplyPinList();
}

void TLogicAnalyzerWindow::ZoomBy(double factor)
{
    View->Axis.ZoomAt(View->Follow ? View->TraceWidth() : View->TraceWidth() / 2.0, factor);
    Redraw();
}

void TLogicAnalyzerWindow::FitAll()
{
    const TLogicCapture& capture = Recorder.Capture;
    View->Axis.Fit(static_cast<double>(capture.FirstStep()), static_cast<double>(capture.EndStep()),
                   View->TraceWidth());
    btnFollow->setChecked(false);
    Redraw();
}

void TLogicAnalyzerWindow::ClearCapture()
{
    if (Recorder.Attached()) {
        Recorder.Attach();
    } else {
        Recorder.Capture.Clear();
    }
    View->CursorA.reset();
    View->CursorB.reset();
    Redraw();
}

std::string TLogicAnalyzerWindow::WriteVcd(const std::string& path) const
{
    const TLogicCapture& capture = Recorder.Capture;
    const long long stepNs = StepNs();
    TVcdWriter vcd(path, std::string("Velostra ") + VelostraVersion);
    for (std::size_t i = 0; i < capture.Size(); ++i) {
        const TLogicChange& change = capture.At(i);
        vcd.SampleState((change.Step - capture.OriginStep()) * stepNs,
                        uint64_t{change.Pins} | uint64_t{change.W} << 32);
    }
    vcd.Finish((capture.EndStep() - capture.OriginStep()) * stepNs);
    return vcd.Commit();
}

void TLogicAnalyzerWindow::ExportVcd()
{
    if (Recorder.Capture.Size() == 0) {
        Dialogs.MessageBox(this,
                           QStringLiteral("Nothing is recorded: open the analyzer and run "
                                          "the program first."),
                           QStringLiteral("Logic Analyzer"), TMessageButtons::Ok);
        return;
    }
    QString fileName = Dialogs.GetSaveFileName(this, VcdFileName, VcdFilter, VcdSuffix);
    if (fileName.isEmpty()) {
        return;
    }
    if (QFileInfo(fileName).suffix().isEmpty()) {
        fileName += '.' + VcdSuffix;
    }
    VcdFileName = fileName;
    if (QFileInfo::exists(fileName) &&
        !Dialogs.MessageBox(this, QStringLiteral("Overwrite File?"), QStringLiteral("Warning"),
                            TMessageButtons::OkCancel)) {
        return;
    }
    const std::string error = WriteVcd(QFile::encodeName(fileName).toStdString());
    if (!error.empty()) {
        Dialogs.MessageBox(this, ToQString(error), QStringLiteral("Error"), TMessageButtons::Ok);
    }
}

} // namespace velostra
