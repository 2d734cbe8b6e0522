// A temporary run directory (plugins/, icons/, "Hex Files") made the current directory for the
// life of the object, with helpers to put libraries, bitmaps and text files into it. The user's
// data folder (XDG_DATA_HOME) points into it too, so the user's own plug-ins never join a test;
// UserPlugins is the per-user plug-in folder there, created only on demand.
#pragma once

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class TRunDirectory {
public:
    TRunDirectory()
        : PreviousDir(QDir::currentPath()), PreviousDataHome(qgetenv("XDG_DATA_HOME")),
          DataHomeWasSet(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
    {
        QDir root(Temp.path());
        root.mkpath(QStringLiteral("plugins"));
        root.mkpath(QStringLiteral("icons"));
        root.mkpath(QStringLiteral("Hex Files"));
        QDir::setCurrent(Temp.path());
        qputenv("XDG_DATA_HOME", QFile::encodeName(Path() + "/data"));
    }
    ~TRunDirectory()
    {
        QDir::setCurrent(PreviousDir);
        if (DataHomeWasSet) {
            qputenv("XDG_DATA_HOME", PreviousDataHome);
        } else {
            qunsetenv("XDG_DATA_HOME");
        }
    }
    TRunDirectory(const TRunDirectory&) = delete;
    TRunDirectory& operator=(const TRunDirectory&) = delete;

    QString Path() const { return QDir(Temp.path()).canonicalPath(); }

    // The per-user plug-in folder under this run directory's XDG_DATA_HOME, relative to Path().
    static QString UserPlugins() { return QStringLiteral("data/velostra/plugins"); }
    void MakeUserPlugins() const { ASSERT_TRUE(QDir(Temp.path()).mkpath(UserPlugins())); }

    void CopyFile(const QString& from, const QString& relative) const
    {
        ASSERT_TRUE(QFile::copy(from, Temp.filePath(relative))) << from.toStdString();
    }

    void WriteFile(const QString& relative, const QByteArray& content) const
    {
        QFile file(Temp.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // A glyph strip of four images, each filled with its own colour.
    void WriteGlyph(const QString& relative, const QColor& normal,
                    const QColor& disabled = Qt::gray, const QColor& pressed = Qt::darkBlue,
                    const QColor& down = Qt::black, int imageSize = 16) const
    {
        QImage strip(imageSize * 4, imageSize, QImage::Format_RGB32);
        const QColor colors[] = {normal, disabled, pressed, down};
        for (int i = 0; i < 4; ++i) {
            for (int y = 0; y < imageSize; ++y) {
                for (int x = 0; x < imageSize; ++x) {
                    strip.setPixelColor(i * imageSize + x, y, colors[i]);
                }
            }
        }
        ASSERT_TRUE(strip.save(Temp.filePath(relative), "BMP"));
    }

private:
    QTemporaryDir Temp;
    QString PreviousDir;
    QByteArray PreviousDataHome;
    bool DataHomeWasSet = false;
};
