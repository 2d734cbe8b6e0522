// TForm1: the layout canvas (drawing, placing, moving and deleting devices, drawing joins) and
// the layout file commands (save, open, clear).
#include "main_window.h"

#include "layout_file.h"
#include "safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCloseEvent>
#include <QStandardPaths>

#include <algorithm>

#include <unistd.h>

namespace {
const QString SaveLayoutFilter = QStringLiteral("Pic Layout (*.pel)");
const QString OpenLayoutFilter = QStringLiteral("Pic Layout files (*.pel);;All Files (*.*)");
const QString LayoutSuffix = QStringLiteral("pel");
const QString ErrorCaption = QStringLiteral("Error");
const QString WarningCaption = QStringLiteral("Warning");
} // namespace

velostra::TPoint TForm1::ImageOffset() const { return {imgLayout->x(), imgLayout->y()}; }

void TForm1::RedrawLayout()
{
    QImage& bitmap = imgLayout->Bitmap();
    velostra::DrawChip(bitmap);
    velostra::DrawDevices(bitmap, Sim->Devices(), Sim->Containers(), MovingContainer,
                          ImageOffset(), MoveIcon);
    velostra::DrawJoins(bitmap, Sim->Joins(), ImageOffset());
    imgLayout->update();
}

void TForm1::btnDeleteClick() { SelectedPlugin = -1; }

void TForm1::btnJoinClick() { SelectedPlugin = -1; }

void TForm1::imgLayoutMouseDown(int x, int y)
{
    if (DragMode != TDragMode::dmNone) {
        return;
    }
    if (btnJoin->isChecked() && velostra::ChipPinAt({x, y}) >= 0) {
        JoinStartX = x;
        JoinStartY = y;
        DragMode = TDragMode::dmJoin;
    }
    if (btnArrow->isChecked()) {
        if (TPluginContainer* container = velostra::ContainerAt({x, y}, Sim->Containers())) {
            MovingContainer = container;
            const velostra::TPoint at =
                velostra::DeviceImagePosition(*container->Plugin, ImageOffset());
            GrabX = x - at.X;
            GrabY = y - at.Y;
            DragMode = TDragMode::dmMove;
            RedrawLayout();
        }
    }
}

void TForm1::imgLayoutMouseMove(int x, int y)
{
    if (DragMode == TDragMode::dmJoin) {
        RedrawLayout();
        velostra::DrawLine(imgLayout->Bitmap(), {JoinStartX, JoinStartY}, {x, y});
        imgLayout->update();
    } else if (DragMode == TDragMode::dmMove) {
        MovingContainer->Plugin->MoveTo(imgLayout->x() + x - GrabX, imgLayout->y() + y - GrabY);
    }
}

void TForm1::imgLayoutMouseUp(int x, int y)
{
    const velostra::TPoint point{x, y};
    if (DragMode == TDragMode::dmNone) {
        if (btnDelete->isChecked()) {
            // A join line first, then the device whose frame is under the same point.
            const int join = velostra::JoinAt(point, Sim->Joins(), ImageOffset());
            if (join != -1) {
                Sim->RemoveJoin(join);
                RedrawLayout();
                LayoutChanged = true;
            }
            if (TPluginContainer* container = velostra::ContainerAt(point, Sim->Containers())) {
                Sim->DeleteDevice(container->Plugin);
                RedrawLayout();
                LayoutChanged = true;
            }
        }
        if (SelectedPlugin >= 0) {
            Sim->PlaceDevice(SelectedPlugin, imgLayout->x() + x, imgLayout->y() + y);
            RedrawLayout();
            btnArrow->setChecked(true);
            SelectedPlugin = -1;
            LayoutChanged = true;
        }
    } else if (DragMode == TDragMode::dmJoin) {
        const int chipPin = velostra::ChipPinAt({JoinStartX, JoinStartY});
        for (const auto& device : Sim->Devices()) {
            const int pin = velostra::DevicePinAt(
                point, velostra::DeviceImagePosition(*device, ImageOffset()), device->GetNumPins());
            if (pin >= 0 && Sim->AddJoin(chipPin, device.get(), pin)) {
                LayoutChanged = true;
            }
        }
        DragMode = TDragMode::dmNone;
        RedrawLayout();
    } else {
        DragMode = TDragMode::dmNone;
        // The panel goes where the frame goes, in case the release is not where the last move
        // was.
        Sim->MoveDevice(MovingContainer->Plugin, imgLayout->x() + x - GrabX,
                        imgLayout->y() + y - GrabY);
        MovingContainer = nullptr;
        RedrawLayout();
        LayoutChanged = true;
    }
}

void TForm1::ClearLayout()
{
    DragMode = TDragMode::dmNone;
    MovingContainer = nullptr;
    Sim->ClearLayout();
    RedrawLayout();
    LayoutChanged = false;
}

bool TForm1::MayLoseLayoutChanges()
{
    return !LayoutChanged || Dialogs.MessageBox(this, QStringLiteral("Lose Changes?"),
                                                WarningCaption, velostra::TMessageButtons::OkCancel);
}

void TForm1::ClearLayout1Click()
{
    if (!MayLoseLayoutChanges()) {
        return;
    }
    ClearLayout();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (!MayLoseLayoutChanges()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TForm1::SaveLayout()
{
    // Before the first save the dialog opens with no folder, then at the last name chosen. When
    // that folder (or before the first save, the shipped Layouts folder) cannot be written, as
    // in an installed, read-only run directory, it opens in a folder the user owns instead: the
    // documents folder, else velostra/Layouts in the XDG data folder, else the home folder.
    QString dialogStart = SaveDialogFileName;
    const auto writable = [](const QString& folder) {
        return !folder.isEmpty() && QFileInfo(folder).isDir() &&
               ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
    };
    const QString startFolder = dialogStart.isEmpty() ? UnderStartDir(QStringLiteral("Layouts"))
                                                      : QFileInfo(dialogStart).absolutePath();
    if (QFileInfo(startFolder).isDir() && !writable(startFolder)) {
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString dataLayouts =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
            QStringLiteral("/velostra/Layouts");
        QString folder = QDir::homePath();
        if (writable(documents)) {
            folder = documents;
        } else if (QDir().mkpath(dataLayouts) && writable(dataLayouts)) {
            folder = dataLayouts;
        }
        dialogStart = SaveDialogFileName.isEmpty()
                          ? folder
                          : QDir(folder).filePath(QFileInfo(SaveDialogFileName).fileName());
    }
    QString fileName = Dialogs.GetSaveFileName(this, dialogStart, SaveLayoutFilter, LayoutSuffix);
    if (fileName.isEmpty()) {
        return;
    }
    if (QFileInfo(fileName).suffix().isEmpty()) {
        fileName += '.' + LayoutSuffix;
    }
    SaveDialogFileName = fileName;
    if (QFileInfo::exists(fileName) &&
        !Dialogs.MessageBox(this, QStringLiteral("Overwrite File?"), WarningCaption,
                            velostra::TMessageButtons::OkCancel)) {
        return;
    }

    const std::string text = velostra::LayoutFileText(velostra::BuildLayoutLines(Sim->Devices(), Sim->Joins()));
    // Written beside the old file, every write checked (a full disk included), and renamed over
    // it only when all went well: a failed save keeps the old file and the unsaved changes.
    std::string reason;
    if (!velostra::WriteFileAtomically(QFile::encodeName(fileName).toStdString(), text, &reason)
             .empty()) {
        Dialogs.MessageBox(
            this, "Cannot write layout file '" + fileName + "': " + QString::fromStdString(reason),
            ErrorCaption, velostra::TMessageButtons::Ok);
        return;
    }
    LayoutChanged = false;
}

void TForm1::LoadLayout()
{
    if (!MayLoseLayoutChanges()) {
        return;
    }
    const QString fileName =
        Dialogs.GetOpenFileName(this, UnderStartDir(QStringLiteral("Layouts")), OpenLayoutFilter);
    OpenLayoutFile(fileName);
}

void TForm1::OpenLayoutFile(const QString& fileName)
{
    if (!QFileInfo(fileName).isFile()) {
        if (!fileName.isEmpty()) {
            Dialogs.MessageBox(this, "File '" + fileName + "' not found", ErrorCaption,
                               velostra::TMessageButtons::Ok);
        }
        return;
    }
    // Only a regular file, and never one far larger than any layout, is read.
    std::string content;
    const velostra::FileReadResult read = velostra::ReadRegularFile(
        QFile::encodeName(fileName).toStdString(), velostra::MaxLayoutFileBytes, content);
    if (read.Status != velostra::FileReadStatus::Ok) {
        Dialogs.MessageBox(this, QString::fromStdString(read.Error), ErrorCaption,
                           velostra::TMessageButtons::Ok);
        return;
    }
    DragMode = TDragMode::dmNone;
    MovingContainer = nullptr;
    const velostra::TLayoutLoadReport report = Sim->LoadLayoutText(content);
    if (!report.NotALayout) {
        RedrawLayout();
        LayoutChanged = false;
    }
    // One "Missing Plugin" box naming the missing Ids, so a damaged file cannot queue up
    // thousands of boxes.
    for (const std::string& message : velostra::LayoutLoadMessages(report)) {
        const QString detail =
            message == "Missing Plugin"
                ? "No plug-in is installed for " +
                      QString::fromStdString(velostra::MissingIdsText(report.MissingIds)) + "."
                : QString();
        Dialogs.MessageBoxWithDetail(this, QString::fromStdString(message), detail, ErrorCaption,
                                     velostra::TMessageButtons::Ok);
    }
}
