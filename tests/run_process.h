// Starts velostra-run as a process for a test and collects its exit code and output.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

struct RunOutput {
    int ExitCode = -1;
    QString Out;
    QString Err;
};

// Runs `program` (velostra-run) with `args` in `workDir` (the test's own folder when empty) and
// `environment`, and waits up to `timeoutMs` for it to end normally.
inline RunOutput RunVelostraRun(const QString& program, const QStringList& args,
                                const QString& workDir = QString(),
                                const QProcessEnvironment& environment =
                                    QProcessEnvironment::systemEnvironment(),
                                int timeoutMs = 60000)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!workDir.isEmpty()) {
        process.setWorkingDirectory(workDir);
    }
    process.start(program, args);
    EXPECT_TRUE(process.waitForFinished(timeoutMs)) << "velostra-run did not finish";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}
