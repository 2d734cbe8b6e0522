// A main window in the real run directory, with the bundled plug-ins and example programs and
// layouts, scripted dialogs, and real mouse events on device panels.
#pragma once

#include "window_fixture.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>

class BundledFormTest : public testing::Test {
protected:
    void SetUp() override
    {
        PreviousDir = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(QStringLiteral(VELOSTRA_RUN_DIR)));
        static_cast<velostra::TApplication*>(QCoreApplication::instance())->SetDialogs(&Dialogs);
        NewForm();
    }
    // A new main window, shown (off screen): the devices' buttons take clicks only when visible.
    void NewForm()
    {
        Form = std::make_unique<TForm1>(Dialogs, nullptr);
        Form->TimerEmuSpeed->stop();
        Form->show();
    }
    void TearDown() override
    {
        Form.reset();
        static_cast<velostra::TApplication*>(QCoreApplication::instance())->SetDialogs(nullptr);
        QDir::setCurrent(PreviousDir);
    }

    // Opens "Hex Files/<name>.hex" and "Layouts/<name>.pel".
    void OpenExample(const char* name)
    {
        Dialogs.OpenAnswers.push_back(QStringLiteral("Hex Files/%1.hex").arg(name));
        Form->LoadHexFile();
        Dialogs.OpenAnswers.push_back(QStringLiteral("Layouts/%1.pel").arg(name));
        Form->LoadLayout();
        ASSERT_TRUE(Dialogs.Messages.empty()) << Dialogs.Messages.front().Text.toStdString();
    }

    // A real mouse press or release at (x, y) of a device's panel, sent to the control there as
    // the window system would.
    void SendMouse(int device, int x, int y, QEvent::Type type,
                   Qt::MouseButton button = Qt::LeftButton)
    {
        QWidget* panel = Form->Sim->Devices()[static_cast<std::size_t>(device)]->Panel;
        QWidget* control = panel->childAt(x, y);
        if (control == nullptr) {
            control = panel;
        }
        const QPointF at = control->mapFrom(panel, QPointF(x, y));
        QMouseEvent event(type, at, control->mapToGlobal(at), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton
                                                             : Qt::MouseButtons(button),
                          Qt::NoModifier);
        QApplication::sendEvent(control, &event);
    }
    void Click(int device, int x, int y)
    {
        SendMouse(device, x, y, QEvent::MouseButtonPress);
        SendMouse(device, x, y, QEvent::MouseButtonRelease);
    }

    QString PreviousDir;
    TScriptedDialogs Dialogs;
    std::unique_ptr<TForm1> Form;
};
