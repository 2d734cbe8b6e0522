// The logic analyzer window (Window > Logic Analyzer): the chip's pins as digital traces over
// simulated time, recorded from the engine's pin changes while the window is open. The user
// picks and orders the pins, zooms with the wheel, pans by dragging, follows the run, places two
// cursors for a time and its frequency, exports the record as a VCD file and clears it.
#pragma once

#include "dialogs.h"
#include "logic_capture.h"
#include "logic_capture_observer.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace velostra {

class TSimulation;

// The traces, the time axis above them and the marks: resets, the cut of dropped changes, the
// two cursors. Left click places cursor A, right click (or Shift+click) cursor B, both snapping
// to a nearby edge of the pin under the mouse; dragging a cursor moves it, dragging elsewhere
// pans, the wheel zooms around the mouse.
class TLogicTraceView : public QWidget {
public:
    static constexpr int NameWidthPx = 64;
    static constexpr int AxisHeightPx = 24;
    static constexpr int RowHeightPx = 30;
    static constexpr int TraceHeightPx = 18;
    static constexpr int SnapPx = 6;
    static constexpr int CursorGrabPx = 4;
    static constexpr int ClickSlopPx = 3;
    static constexpr double WheelZoomFactor = 0.8; // per wheel notch, towards zooming in

    TLogicTraceView(QWidget* parent, const TLogicCapture& capture);

    std::vector<int> Pins; // the pins shown, top to bottom
    TTimeAxis Axis;
    std::optional<long long> CursorA;
    std::optional<long long> CursorB;
    bool Follow = true;
    std::function<long long()> StepNs;           // the time of one step at the current clock
    std::function<void()> OnCursorsChanged;      // a cursor was placed or moved
    std::function<void(const QString&)> OnHover; // the hover text changed
    std::function<void()> OnFollowChanged;       // panning turned Follow off

    int TraceWidth() const { return std::max(width() - NameWidthPx, 1); }
    // The row at widget y, or -1.
    int RowAt(int y) const;
    // The step a click at trace x places a cursor on: the nearest edge of `pin` (or of any shown
    // pin when -1) within SnapPx, else the step under x.
    long long CursorStepAt(double traceX, int pin) const;
    // "RB0 = 1 (output) at 1.25 ms" for the point (x, y) of the widget.
    QString HoverText(int x, int y) const;
    // Follow: the run's end at the right edge.
    void ApplyFollow();

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    enum class TDrag { None, Pan, CursorA, CursorB };
    void PaintAxis(QPainter& painter, long long stepNs) const;
    void PaintTraces(QPainter& painter) const;
    void PaintMarks(QPainter& painter) const;
    double TimeNsAt(double step, long long stepNs) const;

    const TLogicCapture& Capture;
    TDrag Drag = TDrag::None;
    QPoint PressAt;
    bool Moved = false;
    double LastDragX = 0;
};

class TLogicAnalyzerWindow : public QWidget {
public:
    // At most this many redraws a second while running.
    static constexpr int MinRedrawIntervalMs = 50;

    // `recorder` fills the capture while the window is open; it must outlive the window's use of
    // it (the main window owns both and detaches the recorder before the engine goes).
    TLogicAnalyzerWindow(QWidget* parent, TSimulation& sim, TLogicCaptureObserver& recorder,
                         TDialogs& dialogs);

    // The time of one step at the current clock, in nanoseconds.
    long long StepNs() const;
    // Redraws now if the last redraw is MinRedrawIntervalMs old, otherwise when it is.
    void ScheduleRedraw();
    // Writes the record as a Value Change Dump; returns "" or the error sentence.
    std::string WriteVcd(const std::string& path) const;
    // The Export VCD... command: the save dialog, the overwrite question, the write.
    void ExportVcd();
    // The Clear command: the record starts again now.
    void ClearCapture();
    // Shows the pins checked in the list, in its order.
    void ApplyPinList();
    // Moves the selected pin in the list up (-1) or down (+1).
    void MovePin(int delta);
    void ZoomBy(double factor);
    void FitAll();
    // The status texts: changes kept and dropped, the cursors' reading.
    void UpdateTexts();

    TLogicTraceView* View = nullptr;
    QListWidget* lstPins = nullptr;
    QToolButton* btnUp = nullptr;
    QToolButton* btnDown = nullptr;
    QToolButton* btnFollow = nullptr;
    QToolButton* btnZoomIn = nullptr;
    QToolButton* btnZoomOut = nullptr;
    QToolButton* btnFit = nullptr;
    QToolButton* btnClear = nullptr;
    QToolButton* btnExportVcd = nullptr;
    QLabel* lblCursors = nullptr;
    QLabel* lblHover = nullptr;
    QLabel* lblRecord = nullptr;
    QTimer* RedrawTimer = nullptr;
    QString VcdFileName; // the save dialog offers the last name chosen
    int Redraws = 0;     // redraws asked of the event loop (tests count them)

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Redraw();

    TSimulation& Sim;
    TLogicCaptureObserver& Recorder;
    TDialogs& Dialogs;
    QElapsedTimer SinceRedraw;
};

} // namespace velostra
