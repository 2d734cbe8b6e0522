// Loads a device library from the run directory's plugins/ folder the way the program does (by
// path, then the two exported names) and gives tests a parent widget, a device and canvas pixels.
#pragma once

#include "plugin_api.h"

#include <QImage>
#include <QLibrary>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

struct LoadedPlugin {
    TGetPluginInfoFunc GetInfo = nullptr;
    TCreatePluginObjectFunc Create = nullptr;
};

// Binds plugins/<name>.so; fails the current test when the library or an export is missing.
inline LoadedPlugin LoadPluginLibrary(const std::string& name)
{
    LoadedPlugin plugin;
    QLibrary library(QStringLiteral(VELOSTRA_PLUGIN_DIR "/") + QString::fromStdString(name) +
                     ".so");
    if (!library.load()) {
        ADD_FAILURE() << "cannot load " << name << ": " << library.errorString().toStdString();
        return plugin;
    }
    plugin.GetInfo = reinterpret_cast<TGetPluginInfoFunc>(library.resolve("_GetPluginInfo"));
    plugin.Create =
        reinterpret_cast<TCreatePluginObjectFunc>(library.resolve("_CreatePluginObject"));
    EXPECT_NE(plugin.GetInfo, nullptr) << name;
    EXPECT_NE(plugin.Create, nullptr) << name;
    return plugin;
}

// One device of a library on a parent widget of its own.
class DeviceTest : public testing::Test {
protected:
    // Binds plugins/<library>.so and creates Device; fails the test unless the library loads and
    // the device lists `controls` controls. Call it through ASSERT_NO_FATAL_FAILURE.
    void CreateDevice(const char* library, std::size_t controls)
    {
        Plugin = LoadPluginLibrary(library);
        ASSERT_NE(Plugin.Create, nullptr);
        Device.reset(Plugin.Create(&Parent));
        ASSERT_EQ(Device->ControlList->size(), controls);
    }

    LoadedPlugin Plugin;
    QWidget Parent;
    std::unique_ptr<TPlugin> Device;
};

// What the widget shows on screen, pixel for pixel (the device's canvas as painted).
inline QImage WidgetPixels(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}
