// velostra-run started as a process in a temporary folder, with no user plug-ins and no display,
// on the run directory's example programs and layouts; files written into the folder and read
// back.
#pragma once

#include "run_process.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline const QString RunExe = QStringLiteral(VELOSTRA_RUN_EXE);
inline const QString RunDir = QStringLiteral(VELOSTRA_RUN_DIR);

inline QString ExampleHex(const char* example) { return RunDir + "/Hex Files/" + example + ".hex"; }
inline QString ExampleLayout(const char* example)
{
    return RunDir + "/Layouts/" + example + ".pel";
}

class RunFolderTest : public testing::Test {
protected:
    // Runs velostra-run in the temporary folder; `xdg` is the user's data folder.
    RunOutput Run(const QStringList& args)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), Temp.filePath(QStringLiteral("xdg")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return RunVelostraRun(RunExe, args, Temp.path(), environment);
    }

    // Writes a file (making its folders) into the temporary folder and returns its path.
    QString Write(const QString& name, const QByteArray& content)
    {
        const QString path = Temp.filePath(name);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(content);
        return path;
    }

    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir Temp;
};
