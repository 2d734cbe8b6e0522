// The RAM window: the register file as a 16 x 16 table of bytes (bank 0 at 0x00-0x7F, bank 1 at
// 0x80-0xFF) and the W register below it. It only displays; refreshes come from the main window.
#pragma once

#include "memory_grid.h"

#include <QLabel>
#include <QWidget>

class CPicEmu;

class TfrmFileReg : public QWidget {
public:
    explicit TfrmFileReg(QWidget* parent);

    // Writes every cell and W from the emulator; unimplemented addresses read "--".
    void ShowRegisters(const CPicEmu& emu);

    velostra::TMemoryGrid* grdFileReg = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lblWReg = nullptr;
};
