// The EEPROM window.
#include "eeprom_window.h"

#include "pic_emu.h"

namespace {
constexpr int ClientWidthPx = 292;
constexpr int ClientHeightPx = 88;
constexpr int EepromRows = 4;
} // namespace

TfrmEEPROM::TfrmEEPROM(QWidget* parent) : QWidget(parent, velostra::MemoryWindowFlags)
{
    velostra::SetUpMemoryWindow(*this, QStringLiteral("frmEEPROM"), QStringLiteral("EEPROM"),
                                ClientWidthPx, ClientHeightPx);
    grdEEPROM = new velostra::TMemoryGrid(EepromRows, this);
    grdEEPROM->setGeometry(0, 0, ClientWidthPx, ClientHeightPx);
}

void TfrmEEPROM::ShowEeprom(const CPicEmu& emu)
{
    grdEEPROM->Fill(EepromRows,
                    [&emu](int index) { return velostra::ByteText(emu.GetEepromByte(index)); });
}
