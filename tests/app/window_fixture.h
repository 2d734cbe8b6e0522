// A main window built in a temporary run directory (icons/move.bmp, a fixture plug-in, the
// unknown glyph) with scripted dialogs that record every message box.
#pragma once

#include "application.h"
#include "dialogs.h"
#include "main_window.h"
#include "run_directory.h"

#include <QCoreApplication>

#include <deque>
#include <memory>

struct TMessage {
    QString Text;
    QString Caption;
    QString Detail; // the line under the text, when the box has one
};

class TScriptedDialogs : public velostra::TDialogs {
public:
    std::deque<QString> OpenAnswers; // answered in order; empty means cancel
    QString LastInitialDir;
    QString LastFilter;
    int OpenCalls = 0;
    std::vector<TMessage> Messages;
    std::deque<bool> MessageAnswers; // answered in order; empty means OK
    std::deque<QString> SaveAnswers; // answered in order; empty means cancel
    QString LastSaveFileName;
    QString LastSaveFilter;
    QString LastSaveSuffix;
    int SaveCalls = 0;

    QString GetOpenFileName(QWidget*, const QString& initialDir, const QString& filter) override
    {
        ++OpenCalls;
        LastInitialDir = initialDir;
        LastFilter = filter;
        if (OpenAnswers.empty()) {
            return QString();
        }
        QString answer = OpenAnswers.front();
        OpenAnswers.pop_front();
        return answer;
    }
    QString GetSaveFileName(QWidget*, const QString& fileName, const QString& filter,
                            const QString& defaultSuffix) override
    {
        ++SaveCalls;
        LastSaveFileName = fileName;
        LastSaveFilter = filter;
        LastSaveSuffix = defaultSuffix;
        if (SaveAnswers.empty()) {
            return QString();
        }
        QString answer = SaveAnswers.front();
        SaveAnswers.pop_front();
        return answer;
    }
    bool MessageBoxWithDetail(QWidget* parent, const QString& text, const QString& detail,
                              const QString& caption, velostra::TMessageButtons buttons) override
    {
        const bool answer = MessageBox(parent, text, caption, buttons);
        Messages.back().Detail = detail;
        return answer;
    }
    bool MessageBox(QWidget*, const QString& text, const QString& caption,
                    velostra::TMessageButtons) override
    {
        Messages.push_back({text, caption, QString()});
        if (MessageAnswers.empty()) {
            return true;
        }
        const bool answer = MessageAnswers.front();
        MessageAnswers.pop_front();
        return answer;
    }
};

inline QString WindowData(const char* name)
{
    return QStringLiteral(VELOSTRA_WINDOW_DATA "/") + QString::fromLatin1(name);
}

inline void ProcessEvents()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

class WindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        Run.WriteGlyph("icons/move.bmp", Qt::darkGray, Qt::gray, Qt::gray, Qt::gray, 8);
        Run.WriteGlyph("plugins/unknown.bmp", Qt::red);
        Run.CopyFile(FIXTURE_KNOWN_PATH, "plugins/fixture_known.so");
        static_cast<velostra::TApplication*>(QCoreApplication::instance())->SetDialogs(&Dialogs);
        Form = std::make_unique<TForm1>(Dialogs, nullptr);
        // The once-a-second speed reading refreshes the memory windows on real time; tests call
        // it by hand, so a slow machine cannot slip a reading in between two checks.
        SpeedTimerRanAtStartUp = Form->TimerEmuSpeed->isActive();
        Form->TimerEmuSpeed->stop();
    }
    void TearDown() override
    {
        Form.reset();
        static_cast<velostra::TApplication*>(QCoreApplication::instance())->SetDialogs(nullptr);
    }

    // Loads a fixture HEX file through the open dialog.
    void Load(const char* name)
    {
        Dialogs.OpenAnswers.push_back(WindowData(name));
        Form->LoadHexFile();
    }

    TRunDirectory Run;
    TScriptedDialogs Dialogs;
    std::unique_ptr<TForm1> Form;
    bool SpeedTimerRanAtStartUp = false;
};
