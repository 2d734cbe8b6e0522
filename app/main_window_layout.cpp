// TForm1: the layout canvas (drawing, placing, moving and deleting devices, drawing joins) and
// the layout file commands (save, open, clear).
#include "main_window.h"

#include "layout_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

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
    velostra::DrawDevices(bitmap, Devices, Containers, MovingContainer, ImageOffset(), MoveIcon);
    velostra::DrawJoins(bitmap, Joins, ImageOffset());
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
        if (TPluginContainer* container = velostra::ContainerAt({x, y}, Containers)) {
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
            const int join = velostra::JoinAt(point, Joins, ImageOffset());
            if (join != -1) {
                Joins.erase(Joins.begin() + join);
                RedrawLayout();
                LayoutChanged = true;
            }
            if (TPluginContainer* container = velostra::ContainerAt(point, Containers)) {
                TPlugin* device = container->Plugin;
                const auto deviceAt =
                    std::find_if(Devices.begin(), Devices.end(),
                                 [device](const auto& entry) { return entry.get() == device; });
                const auto containerAt = std::find_if(
                    Containers.begin(), Containers.end(),
                    [container](const auto& entry) { return entry.get() == container; });
                std::erase_if(Joins,
                              [device](const TJoin& entry) { return entry.Plugin == device; });
                deviceAt->reset();
                Devices.erase(deviceAt);
                Containers.erase(containerAt);
                RedrawLayout();
                LayoutChanged = true;
            }
        }
        if (SelectedPlugin >= 0) {
            TPlugin* device = CreateFuncs[static_cast<size_t>(SelectedPlugin)](grpLayout);
            Devices.emplace_back(device);
            device->MoveTo(imgLayout->x() + x, imgLayout->y() + y);
            auto container = std::make_unique<TPluginContainer>();
            container->Plugin = device;
            container->Bounds =
                velostra::DeviceFrame(point, device->Width, device->Height, MoveIcon.height());
            Containers.push_back(std::move(container));
            RedrawLayout();
            btnArrow->setChecked(true);
            SelectedPlugin = -1;
            LayoutChanged = true;
        }
    } else if (DragMode == TDragMode::dmJoin) {
        const int chipPin = velostra::ChipPinAt({JoinStartX, JoinStartY});
        for (const auto& device : Devices) {
            const int pin = velostra::DevicePinAt(
                point, velostra::DeviceImagePosition(*device, ImageOffset()), device->GetNumPins());
            if (pin >= 0) {
                Joins.push_back(TJoin{&ChipPins[static_cast<size_t>(chipPin)], device.get(), pin});
                LayoutChanged = true;
            }
        }
        DragMode = TDragMode::dmNone;
        RedrawLayout();
    } else {
        DragMode = TDragMode::dmNone;
        // The panel goes where the frame goes, in case the release is not where the last move
        // was.
        const velostra::TPoint at{x - GrabX, y - GrabY};
        TPlugin* device = MovingContainer->Plugin;
        device->MoveTo(imgLayout->x() + at.X, imgLayout->y() + at.Y);
        MovingContainer->Bounds =
            velostra::DeviceFrame(at, device->Width, device->Height, MoveIcon.height());
        MovingContainer = nullptr;
        RedrawLayout();
        LayoutChanged = true;
    }
}

void TForm1::ClearLayout()
{
    DragMode = TDragMode::dmNone;
    MovingContainer = nullptr;
    Joins.clear();
    Containers.clear();
    Devices.clear();
    RedrawLayout();
    LayoutChanged = false;
}

void TForm1::ClearLayout1Click()
{
    if (LayoutChanged && !Dialogs.MessageBox(this, QStringLiteral("Lose Changes?"), WarningCaption,
                                             velostra::TMessageButtons::OkCancel)) {
        return;
    }
    ClearLayout();
}

void TForm1::SaveLayout()
{
    QString fileName =
        Dialogs.GetSaveFileName(this, SaveDialogFileName, SaveLayoutFilter, LayoutSuffix);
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

    const std::string text = velostra::LayoutFileText(velostra::BuildLayoutLines(Devices, Joins));
    // Written beside the old file and renamed over it, so a failed write leaves the old file.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.commit()) {
        Dialogs.MessageBox(this,
                           "Cannot write layout file '" + fileName + "': " + file.errorString(),
                           ErrorCaption, velostra::TMessageButtons::Ok);
        return;
    }
    LayoutChanged = false;
}

void TForm1::LoadLayout()
{
    const QString fileName =
        Dialogs.GetOpenFileName(this, UnderStartDir(QStringLiteral("Layouts")), OpenLayoutFilter);
    if (!QFileInfo(fileName).isFile()) {
        if (!fileName.isEmpty()) {
            Dialogs.MessageBox(this, "File '" + fileName + "' not found", ErrorCaption,
                               velostra::TMessageButtons::Ok);
        }
        return;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        Dialogs.MessageBox(this,
                           "Cannot read layout file '" + fileName + "': " + file.errorString(),
                           ErrorCaption, velostra::TMessageButtons::Ok);
        return;
    }
    const QByteArray content = file.readAll();
    const std::vector<std::string> lines =
        velostra::SplitLayoutText(std::string_view(content.constData(), content.size()));

    ClearLayout();

    // The plug-in index for an Id: the last plug-in whose Id matches, or -1.
    const auto pluginFor = [this](const std::string& id) {
        int found = -1;
        for (size_t i = 0; i < InfoFuncs.size(); ++i) {
            if (InfoFuncs[i]().Id == id) {
                found = static_cast<int>(i);
            }
        }
        return found;
    };
    const velostra::TLayoutParseResult parsed = velostra::ParseLayoutLines(
        lines, [&pluginFor](const std::string& id) { return pluginFor(id) >= 0; });

    int skippedJoins = 0;
    for (const velostra::TLayoutEntry& entry : parsed.Entries) {
        if (const auto* deviceEntry = std::get_if<velostra::TLayoutDeviceEntry>(&entry)) {
            if (!deviceEntry->Known) {
                Dialogs.MessageBox(this, QStringLiteral("Missing Plugin"), ErrorCaption,
                                   velostra::TMessageButtons::Ok);
                continue;
            }
            const int plugin = pluginFor(deviceEntry->Id);
            TPlugin* device = CreateFuncs[static_cast<size_t>(plugin)](grpLayout);
            Devices.emplace_back(device);
            device->MoveTo(deviceEntry->X, deviceEntry->Y);
            auto container = std::make_unique<TPluginContainer>();
            container->Plugin = device;
            container->Bounds =
                velostra::DeviceFrame(velostra::DeviceImagePosition(*device, ImageOffset()),
                                      device->Width, device->Height, MoveIcon.height());
            Containers.push_back(std::move(container));
            continue;
        }
        // A join must name a chip pin, a device already loaded and one of that device's pins:
        // devices do not check the pin numbers they are given.
        const auto& joinEntry = std::get<velostra::TLayoutJoinEntry>(entry);
        const bool valid =
            joinEntry.ChipPin >= 0 && joinEntry.ChipPin < ChipPinCount && joinEntry.Device >= 0 &&
            joinEntry.Device < static_cast<int>(Devices.size()) && joinEntry.Pin >= 0 &&
            joinEntry.Pin < Devices[static_cast<size_t>(joinEntry.Device)]->GetNumPins();
        if (!valid) {
            ++skippedJoins;
            continue;
        }
        Joins.push_back(TJoin{&ChipPins[static_cast<size_t>(joinEntry.ChipPin)],
                              Devices[static_cast<size_t>(joinEntry.Device)].get(), joinEntry.Pin});
    }

    RedrawLayout();
    LayoutChanged = false;
    if (!parsed.Error.empty()) {
        Dialogs.MessageBox(this, QString::fromStdString(parsed.Error), ErrorCaption,
                           velostra::TMessageButtons::Ok);
    }
    if (skippedJoins > 0) {
        Dialogs.MessageBox(this,
                           QString::number(skippedJoins) +
                               " join entries in the layout file name a chip pin, device or device "
                               "pin that does not exist and were skipped",
                           ErrorCaption, velostra::TMessageButtons::Ok);
    }
}
