// Help > Emulator Help: the page goes to the desktop's opener; with none, the user is told
// where the page is.
#include "window_fixture.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QUrl>

namespace {

// Replaces an environment variable (or removes it, with a null value) for the life of the
// object.
class TScopedEnv {
public:
    TScopedEnv(const char* name, const QByteArray& value)
        : Name(name), Previous(qgetenv(name)), WasSet(qEnvironmentVariableIsSet(name))
    {
        if (value.isNull()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    }
    ~TScopedEnv()
    {
        if (WasSet) {
            qputenv(Name, Previous);
        } else {
            qunsetenv(Name);
        }
    }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    const char* Name;
    QByteArray Previous;
    bool WasSet;
};

// Records the URLs the desktop is asked to open.
class TUrlRecorder : public QObject {
    Q_OBJECT
public:
    QStringList Opened;
    Q_INVOKABLE void Open(const QUrl& url) { Opened << url.toString(); }
};

} // namespace

class HelpTest : public WindowTest {
protected:
    QString Path(const QString& relative) const { return Run.Path() + '/' + relative; }
    // Shows help with PATH holding only `binDir`, so the opener found is the test's or none.
    void ShowHelpWithPath(const QString& binDir)
    {
        const TScopedEnv path("PATH", QFile::encodeName(binDir));
        const TScopedEnv browser("BROWSER", QByteArray());
        const TScopedEnv desktop("XDG_CURRENT_DESKTOP", QByteArray());
        const TScopedEnv session("DESKTOP_SESSION", QByteArray());
        const TScopedEnv kde("KDE_FULL_SESSION", QByteArray());
        const TScopedEnv gnome("GNOME_DESKTOP_SESSION_ID", QByteArray());
        Form->Contents1->trigger();
        ProcessEvents();
    }
};

TEST_F(HelpTest, WithoutAnOpenerTheMessageNamesTheHelpFile)
{
    ASSERT_TRUE(QDir(Run.Path()).mkpath("empty bin"));
    ShowHelpWithPath(Path("empty bin"));
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Dialogs.Messages[0].Text,
              "The help page could not be opened. Open it in a web browser: " +
                  Path("Help/EmuHelp.html"));
    EXPECT_EQ(Dialogs.Messages[0].Caption, "Help");
}

// The offscreen platform opens no documents, so the desktop's opener is stood in for by a
// handler for file URLs.
TEST_F(HelpTest, AnOpenerGetsTheHelpFileAndNothingIsShown)
{
    TUrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "Open");
    Form->Contents1->trigger();
    ProcessEvents();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_TRUE(Dialogs.Messages.empty());
    EXPECT_EQ(recorder.Opened,
              QStringList{QUrl::fromLocalFile(Path("Help/EmuHelp.html")).toString()});
}

#include "help_test.moc"
