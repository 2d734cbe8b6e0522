// Loads a device library from the run directory's plugins/ folder the way the program does (by
// path, then the two exported names) and gives tests a parent widget and canvas pixels.
#pragma once

#include "plugin_api.h"

#include <QImage>
#include <QLibrary>
#include <QWidget>

#include <gtest/gtest.h>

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
    QLibrary library(QStringLiteral(VELOSTRA_PLUGIN_DIR "/") + QString::fromStdString(name) + ".so");
    if (!library.load()) {
        ADD_FAILURE() << "cannot load " << name << ": " << library.errorString().toStdString();
        return plugin;
    }
    plugin.GetInfo = reinterpret_cast<TGetPluginInfoFunc>(library.resolve("_GetPluginInfo"));
    plugin.Create = reinterpret_cast<TCreatePluginObjectFunc>(library.resolve("_CreatePluginObject"));
    EXPECT_NE(plugin.GetInfo, nullptr) << name;
    EXPECT_NE(plugin.Create, nullptr) << name;
    return plugin;
}

// What the widget shows on screen, pixel for pixel (the device's canvas as painted).
inline QImage WidgetPixels(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}
