// velostra-run's --snapshot against the window: the same program and layout run for the same
// number of batches give the same pixels as the window's layout image area.
#include "layout_snapshot.h"
#include "window_fixture.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SnapshotTest : public testing::Test {
protected:
    void SetUp() override
    {
        PreviousDir = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(QStringLiteral(VELOSTRA_RUN_DIR)));
        static_cast<velostra::TApplication*>(QCoreApplication::instance())->SetDialogs(&Dialogs);
        Form = std::make_unique<TForm1>(Dialogs, nullptr);
        Form->TimerEmuSpeed->stop();
        // Shown, and sized so its layout image has the size velostra-run draws.
        Form->show();
        const QSize wanted(velostra::DefaultLayoutImageWidthPx,
                           velostra::DefaultLayoutImageHeightPx);
        for (int attempt = 0; attempt < 3 && Form->imgLayout->size() != wanted; ++attempt) {
            Form->resize(Form->size() + wanted - Form->imgLayout->size());
            ProcessEvents();
        }
        ASSERT_EQ(Form->imgLayout->size(), wanted);
    }
    void TearDown() override
    {
        Form.reset();
        static_cast<velostra::TApplication*>(QCoreApplication::instance())->SetDialogs(nullptr);
        QDir::setCurrent(PreviousDir);
    }

    QString PreviousDir;
    TScriptedDialogs Dialogs;
    std::unique_ptr<TForm1> Form;
    QTemporaryDir Temp;
};

// At 4 MHz a window tick runs one 50000-step batch, then updates the devices; velostra-run at
// --clock 4 does the same every 50000 steps counted from the start.
TEST_F(SnapshotTest, MatchesTheWindowsLayoutImage)
{
    struct Case {
        const char* example;
        int ticks;
    };
    const Case cases[] = {
        {"led_chaser", 5},         // the light on RB2, drawn over eight LEDs and their joins
        {"timer_square_wave", 3},  // the frequency display's text in the window's font
        {"seven_seg_counter", 12}, // the digit 1
        {"hex_switch_display", 1}, // an edit and spin buttons
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.example);
        Form->ClearLayout();
        Dialogs.OpenAnswers.push_back(QString("Hex Files/%1.hex").arg(c.example));
        Form->LoadHexFile();
        Dialogs.OpenAnswers.push_back(QString("Layouts/%1.pel").arg(c.example));
        Form->LoadLayout();
        ASSERT_TRUE(Dialogs.Messages.empty()) << Dialogs.Messages.front().Text.toStdString();
        Form->btnStartClick();
        for (int tick = 0; tick < c.ticks; ++tick) {
            Form->EmuTick();
        }
        Form->btnPauseClick();
        ProcessEvents();
        const QRect area = Form->imgLayout->geometry();
        const QImage window =
            Form->grpLayout->grab(area).toImage().convertToFormat(QImage::Format_RGB32);

        const QString png = Temp.filePath(QString("%1.png").arg(c.example));
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), Temp.filePath(QStringLiteral("xdg")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        run.setProcessEnvironment(environment);
        run.start(QStringLiteral(VELOSTRA_RUN_EXE),
                  {QString("Hex Files/%1.hex").arg(c.example), "--layout",
                   QString("Layouts/%1.pel").arg(c.example), "--clock", "4", "--steps",
                   QString::number(50000 * c.ticks), "--snapshot", png});
        ASSERT_TRUE(run.waitForFinished(60000));
        ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
        const QImage snapshot = QImage(png).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(snapshot.size(), window.size());

        int differing = 0;
        QPoint first(-1, -1);
        for (int y = 0; y < window.height(); ++y) {
            for (int x = 0; x < window.width(); ++x) {
                if (window.pixel(x, y) != snapshot.pixel(x, y)) {
                    if (differing++ == 0) {
                        first = QPoint(x, y);
                    }
                }
            }
        }
        EXPECT_EQ(differing, 0) << "first at " << first.x() << ", " << first.y();
        if (differing != 0) {
            window.save(Temp.filePath(QString("%1_window.png").arg(c.example)));
            Temp.setAutoRemove(false);
            ADD_FAILURE() << "images kept in " << Temp.path().toStdString();
        }
    }
}

} // namespace
