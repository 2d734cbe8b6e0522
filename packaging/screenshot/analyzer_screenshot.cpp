// velostra_analyzer_screenshot: the logic analyzer on the Timer0 square-wave example at 4 MHz,
// with its cursors one period of RB0 apart, saved as PNG.
//
// Usage: velostra_analyzer_screenshot <run dir> <out.png> [example MHz seconds]
// The window runs the example (default timer_square_wave, at 4 MHz, for 1 s) with the analyzer
// open, prints the status bar's speed reading, pauses, zooms to a few periods of RB0, puts
// cursor A on a rising edge and cursor B on the next one, and saves the analyzer window.
#include "application.h"
#include "clock_speed.h"
#include "dialogs.h"
#include "logic_analyzer_window.h"
#include "main_window.h"

#include <QDir>
#include <QTimer>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>

namespace {

constexpr int RB0 = 5;

class TAnswers : public velostra::TDialogs {
public:
    std::deque<QString> OpenAnswers;
    bool Failed = false;

    QString GetOpenFileName(QWidget*, const QString&, const QString&) override
    {
        if (OpenAnswers.empty()) {
            return QString();
        }
        QString answer = OpenAnswers.front();
        OpenAnswers.pop_front();
        return answer;
    }
    QString GetSaveFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        return QString();
    }
    bool MessageBox(QWidget*, const QString& text, const QString& caption,
                    velostra::TMessageButtons) override
    {
        std::fprintf(stderr, "velostra_analyzer_screenshot: %s: %s\n", qPrintable(caption),
                     qPrintable(text));
        Failed = true;
        return true;
    }
};

// The steps at which RB0 rose, oldest first.
std::vector<long long> RisingEdges(const velostra::TLogicCapture& capture)
{
    std::vector<long long> edges;
    const velostra::TPinWord bit = velostra::PinLevelBit(RB0);
    for (std::size_t i = 1; i < capture.Size(); ++i) {
        if ((capture.At(i).Pins & bit) != 0 && (capture.At(i - 1).Pins & bit) == 0) {
            edges.push_back(capture.At(i).Step);
        }
    }
    return edges;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 6) {
        std::fprintf(stderr, "usage: velostra_analyzer_screenshot <run dir> <out.png> "
                             "[example MHz seconds]\n");
        return 2;
    }
    const QString example =
        argc == 6 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("timer_square_wave");
    const int clock = argc == 6 ? velostra::ClockSpeedIndex(argv[4]) : 1;
    const int runTimeMs = argc == 6 ? static_cast<int>(1000 * std::atof(argv[5])) : 1000;
    if (clock < 0 || runTimeMs <= 0) {
        std::fprintf(stderr, "velostra_analyzer_screenshot: no clock %s or time %s\n", argv[4],
                     argv[5]);
        return 2;
    }
    velostra::TApplication application(argc, argv);
    const QString output = QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[2]));
    if (!QDir::setCurrent(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "velostra_analyzer_screenshot: no run directory %s\n", argv[1]);
        return 2;
    }
    TAnswers answers;
    application.SetDialogs(&answers);
    TForm1 form(answers, nullptr);
    form.show();
    answers.OpenAnswers = {QStringLiteral("Hex Files/%1.hex").arg(example),
                           QStringLiteral("Layouts/%1.pel").arg(example)};
    form.LoadHexFile();
    form.LoadLayout();
    if (answers.Failed) {
        return 1;
    }
    const std::array<QAction*, 6> clocks = {form.N2501, form.N1001, form.N501,
                                            form.N11,   form.N011,  form.N0011};
    clocks[static_cast<std::size_t>(clock)]->trigger(); // at 4 MHz RB0 carries 1 kHz
    form.ShowLogicAnalyzer();
    velostra::TLogicAnalyzerWindow& analyzer = *form.frmLogicAnalyzer;
    analyzer.resize(900, 560);
    form.Start1->trigger();

    bool saved = false;
    QTimer::singleShot(runTimeMs, &form, [&] {
        std::printf("%s at %s MHz with the analyzer open: %s\n", qPrintable(example),
                    velostra::ClockSpeeds[static_cast<std::size_t>(clock)].MHzText,
                    qPrintable(form.StatusPanels[2]->text()));
        form.Pause1->trigger();
        QApplication::processEvents();
        const std::vector<long long> edges = RisingEdges(form.LogicRecorder->Capture);
        auto& view = *analyzer.View;
        if (edges.size() < 8) {
            // No square wave on RB0: the traces as the run left them.
            saved = analyzer.grab().save(output, "PNG");
            QApplication::quit();
            return;
        }
        analyzer.btnFollow->setChecked(false);
        const long long a = edges[edges.size() - 4];
        const long long b = edges[edges.size() - 3];
        // Three and a half periods across the traces, cursor A one period in.
        view.Axis.StepsPerPixel = 3.5 * static_cast<double>(b - a) / view.TraceWidth();
        view.Axis.FirstStep = static_cast<double>(a - (b - a));
        view.CursorA = a;
        view.CursorB = b;
        analyzer.UpdateTexts();
        const int row = static_cast<int>(std::find(view.Pins.begin(), view.Pins.end(), RB0) -
                                         view.Pins.begin());
        const int hoverX = velostra::TLogicTraceView::NameWidthPx +
                           static_cast<int>(view.Axis.XOf(static_cast<double>(a + (b - a) / 4)));
        const int hoverY = velostra::TLogicTraceView::AxisHeightPx +
                           row * velostra::TLogicTraceView::RowHeightPx + 10;
        analyzer.lblHover->setText(view.HoverText(hoverX, hoverY));
        view.update();
        QApplication::processEvents();
        saved = analyzer.grab().save(output, "PNG");
        QApplication::quit();
    });
    QApplication::exec();
    if (!saved) {
        std::fprintf(stderr, "velostra_analyzer_screenshot: cannot write %s\n", qPrintable(output));
        return 1;
    }
    return answers.Failed ? 1 : 0;
}
