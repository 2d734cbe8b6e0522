// The toolkit's open dialog and message boxes behind TDialogs.
#include "dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace velostra {

QIcon TNameOnlyIconProvider::icon(IconType type) const { return QFileIconProvider::icon(type); }

QIcon TNameOnlyIconProvider::icon(const QFileInfo& info) const
{
    // The generic icons of the style, never the platform theme's per-file lookup.
    if (info.isRoot()) {
        return icon(Drive);
    }
    return icon(info.isDir() ? Folder : File);
}

QString TNameOnlyIconProvider::type(const QFileInfo& info) const
{
    if (!info.isFile()) {
        return QFileIconProvider::type(info); // folders, drives, links: no file is opened
    }
    const QMimeType mime = Mimes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    return mime.comment().isEmpty() ? mime.name() : mime.comment();
}

void MakeFileDialogContentBlind(QFileDialog& dialog, TNameOnlyIconProvider& icons)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&icons);
    dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons);
}

QString TQtDialogs::GetOpenFileName(QWidget* parent, const QString& initialDir,
                                    const QString& filter)
{
    // Any name may be typed: the caller checks that the file exists and says so when it does not.
    TNameOnlyIconProvider icons; // outlives the dialog
    QFileDialog dialog(parent, QString(), initialDir, filter);
    MakeFileDialogContentBlind(dialog, icons);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    return dialog.selectedFiles().constFirst();
}

QString TQtDialogs::GetSaveFileName(QWidget* parent, const QString& fileName, const QString& filter,
                                    const QString& defaultSuffix)
{
    TNameOnlyIconProvider icons; // outlives the dialog
    QFileDialog dialog(parent, QString(), QString(), filter);
    MakeFileDialogContentBlind(dialog, icons);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (QFileInfo(fileName).isDir()) {
        dialog.setDirectory(fileName); // a folder to start in, no name proposed
    } else if (!fileName.isEmpty()) {
        dialog.selectFile(fileName);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    return dialog.selectedFiles().constFirst();
}

bool TQtDialogs::MessageBox(QWidget* parent, const QString& text, const QString& caption,
                            TMessageButtons buttons)
{
    return MessageBoxWithDetail(parent, text, QString(), caption, buttons);
}

bool TQtDialogs::MessageBoxWithDetail(QWidget* parent, const QString& text, const QString& detail,
                                      const QString& caption, TMessageButtons buttons)
{
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    box.setInformativeText(detail); // empty: no second line
    if (buttons == TMessageButtons::Ok) {
        box.setIcon(QMessageBox::Critical);
        box.setStandardButtons(QMessageBox::Ok);
    } else {
        box.setIcon(QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    }
    return box.exec() == QMessageBox::Ok;
}

} // namespace velostra
