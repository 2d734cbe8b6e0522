// The one door for modal dialogs and message boxes: the main window asks through TDialogs, the
// program answers with the toolkit's dialogs, and tests answer with a script.
#pragma once

#include <QFileIconProvider>
#include <QMimeDatabase>
#include <QString>

class QFileDialog;
class QWidget;

namespace velostra {

enum class TMessageButtons { Ok, OkCancel };

class TDialogs {
public:
    virtual ~TDialogs() = default;

    // The open dialog, starting in `initialDir`; `filter` is in the toolkit's "Name (*.ext);;..."
    // form. Returns the full path chosen, which need not exist, or empty when cancelled.
    virtual QString GetOpenFileName(QWidget* parent, const QString& initialDir,
                                    const QString& filter) = 0;
    // The save dialog, showing `fileName` (empty: the dialog's own folder and no name; a folder:
    // that folder and no name); a name typed without an extension gets `defaultSuffix`. It does
    // not ask before overwriting: the caller does. Returns the full path chosen, or empty when
    // cancelled.
    virtual QString GetSaveFileName(QWidget* parent, const QString& fileName, const QString& filter,
                                    const QString& defaultSuffix) = 0;
    // A message box with `text` and the window caption `caption`; true when OK was chosen.
    virtual bool MessageBox(QWidget* parent, const QString& text, const QString& caption,
                            TMessageButtons buttons) = 0;
    // The same box with a second line under `text`, `detail`: where and why (a file's name, line
    // and fault). Answers without a detail line of their own show the box without it.
    virtual bool MessageBoxWithDetail(QWidget* parent, const QString& text, const QString& detail,
                                      const QString& caption, TMessageButtons buttons)
    {
        static_cast<void>(detail);
        return MessageBox(parent, text, caption, buttons);
    }
};

// Icons and type names told from a file's name alone. Qt's own provider sniffs the contents of
// every file it lists or is given (its MIME type), on the window's thread: a link to /proc/kmsg
// or a slow network file would freeze the window.
class TNameOnlyIconProvider : public QFileIconProvider {
public:
    QIcon icon(IconType type) const override;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;

private:
    QMimeDatabase Mimes;
};

// Sets up a toolkit file dialog so that neither listing a folder nor choosing or typing a name
// opens a file: Qt's own dialog (a platform dialog would bring its own content sniffing), with
// `icons`, which must outlive it, and the plain folder icon.
void MakeFileDialogContentBlind(QFileDialog& dialog, TNameOnlyIconProvider& icons);

class TQtDialogs : public TDialogs {
public:
    QString GetOpenFileName(QWidget* parent, const QString& initialDir,
                            const QString& filter) override;
    QString GetSaveFileName(QWidget* parent, const QString& fileName, const QString& filter,
                            const QString& defaultSuffix) override;
    bool MessageBox(QWidget* parent, const QString& text, const QString& caption,
                    TMessageButtons buttons) override;
    bool MessageBoxWithDetail(QWidget* parent, const QString& text, const QString& detail,
                              const QString& caption, TMessageButtons buttons) override;
};

} // namespace velostra
