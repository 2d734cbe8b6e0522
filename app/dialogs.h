// The one door for modal dialogs and message boxes: the main window asks through TDialogs, the
// program answers with the toolkit's dialogs, and tests answer with a script.
#pragma once

#include <QString>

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
};

class TQtDialogs : public TDialogs {
public:
    QString GetOpenFileName(QWidget* parent, const QString& initialDir,
                            const QString& filter) override;
    QString GetSaveFileName(QWidget* parent, const QString& fileName, const QString& filter,
                            const QString& defaultSuffix) override;
    bool MessageBox(QWidget* parent, const QString& text, const QString& caption,
                    TMessageButtons buttons) override;
};

} // namespace velostra
