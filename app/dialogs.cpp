// The toolkit's open dialog and message boxes behind TDialogs.
#include "dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace velostra {

QString TQtDialogs::GetOpenFileName(QWidget* parent, const QString& initialDir,
                                    const QString& filter)
{
    // Any name may be typed: the caller checks that the file exists and says so when it does not.
    QFileDialog dialog(parent, QString(), initialDir, filter);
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
    QFileDialog dialog(parent, QString(), QString(), filter);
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
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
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
