// The EEPROM window: the 64 bytes of data EEPROM as a 4 x 16 table. It only displays.
#pragma once

#include "memory_grid.h"

#include <QWidget>

class CPicEmu;

class TfrmEEPROM : public QWidget {
public:
    explicit TfrmEEPROM(QWidget* parent);

    // Writes every cell from the emulator's data EEPROM.
    void ShowEeprom(const CPicEmu& emu);

    velostra::TMemoryGrid* grdEEPROM = nullptr;
};
