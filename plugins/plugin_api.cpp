// The base destruction every device shares, compiled into the program and into each plug-in.
#include "plugin_api.h"

#include <QWidget>

TPlugin::~TPlugin()
{
    if (ControlList != nullptr) {
        for (QWidget* control : *ControlList) {
            delete control;
        }
        ControlList->clear();
        delete ControlList;
        ControlList = nullptr;
    }
    delete Panel;
    Panel = nullptr;
}
