// The EEPROM window.
#include "eeprom_window.h"

#include "hex_file.h"
#include "pic_emu.h"

#include <QFont>

namespace {
constexpr int FontPixelSize = 11;
constexpr int ClientWidthPx = 292;
constexpr int ClientHeightPx = 88;
constexpr int EepromRows = 4;
} // namespace

TfrmEEPROM::TfrmEEPROM(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmEEPROM"));
    QFont windowFont = font();
    windowFont.setPixelSize(FontPixelSize);
    setFont(windowFont);
    setWindowTitle(QStringLiteral("EEPROM"));
    setFixedSize(ClientWidthPx, ClientHeightPx);
    grdEEPROM = new velostra::TMemoryGrid(EepromRows, this);
    grdEEPROM->setGeometry(0, 0, ClientWidthPx, ClientHeightPx);
}

void TfrmEEPROM::ShowEeprom(const CPicEmu& emu)
{
    for (int r = 0; r < EepromRows; ++r) {
        for (int k = 0; k < velostra::TMemoryGrid::Columns; ++k) {
            const int value = emu.GetEepromByte(velostra::TMemoryGrid::Columns * r + k);
            grdEEPROM->SetCellText(r, k, QString::fromStdString(velostra::HexText(value, 2)));
        }
    }
}
