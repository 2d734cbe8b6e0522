// The contract between Velostra and its device plug-ins. This is the only header the program and
// the plug-ins share; third parties build their own devices against it.
//
// A plug-in is a shared library in plugins/ exporting two C functions (see the end of this file).
// Host and plug-in exchange std::string and heap objects across the library boundary, and the
// host deletes the devices a plug-in allocated, so a plug-in must be built with the same C++
// compiler family and standard library as the program (GCC/libstdc++ with the C++11 string ABI,
// linked dynamically: no -static-libstdc++) and against the same Qt 6 major version.
#pragma once

#include <string>
#include <vector>

class QWidget;

// The toolkit names the contract speaks in.
using TWinControl = QWidget; // any windowed control; the host passes its layout group box
using TPanel = QWidget;      // the device's own panel
using TList = std::vector<QWidget*>;

// Identity of a plug-in; GetPluginInfo returns the same three strings on every call.
struct TPlugInfo {
    std::string Name;        // display name: toolbar hint, splash line "Plugin:<Name>"
    std::string Id;          // unique device kind: glyph plugins/<Id>.bmp, layout files
    std::string Description; // one line on pins and values (not shown by the host)
};

// A placed device. The host reads the members below directly and calls the virtual operations
// in this slot order; never reorder them.
class TPlugin {
public:
    TPanel* Panel = nullptr;      // the device's panel, a child of the parent given at creation
    TList* ControlList = nullptr; // every control the device created on Panel, each once
    TPlugInfo Info;               // the strings GetPluginInfo returns
    int Top = 0;                  // panel y in the parent's client coordinates
    int Left = 0;                 // panel x in the parent's client coordinates
    int Width = 0;                // device width in pixels, fixed at construction
    int Height = 0;               // device height in pixels, fixed at construction

    virtual int GetNumPins() = 0;                // constant pin count; pins are 0..count-1
    virtual void Update() = 0;                   // redraw the device from its state
    virtual int GetPin(int pin) = 0;             // level the device drives: 0 or 1
    virtual void SetPin(int pin, int value) = 0; // level the chip drives: 0 or 1
    virtual void MoveTo(int x, int y) = 0;       // Left = x, Top = y, then move the panel there

    // Frees the controls in ControlList first to last, then the list, then the panel (which
    // removes the device from its parent). The host deletes devices through TPlugin*.
    virtual ~TPlugin();

protected:
    TPlugin() = default;
    TPlugin(const TPlugin&) = delete;
    TPlugin& operator=(const TPlugin&) = delete;
};

// Marks the two entry points: C linkage, exported from the shared library.
#define VELOSTRA_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

// The exported symbols are named "_GetPluginInfo" and "_CreatePluginObject" (leading underscore
// included); the host looks them up by those names.
VELOSTRA_PLUGIN_EXPORT TPlugInfo GetPluginInfo() __asm__("_GetPluginInfo");
VELOSTRA_PLUGIN_EXPORT TPlugin*
CreatePluginObject(TWinControl* parent) __asm__("_CreatePluginObject");

// Host-side types of the two entry points.
using TGetPluginInfoFunc = TPlugInfo (*)();
using TCreatePluginObjectFunc = TPlugin* (*)(TWinControl* parent);
