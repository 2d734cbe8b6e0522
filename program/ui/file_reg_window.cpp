// The RAM window.
#include "file_reg_window.h"

#include "hex_file.h"
#include "pic_emu.h"

#include <QFont>

namespace {
constexpr int FontPixelSize = 11;
constexpr int ClientWidthPx = 292;
constexpr int ClientHeightPx = 308;
constexpr int GridSizePx = 292;
constexpr int RegisterRows = 16;

// The register file implements 0x00-0x4F and 0x80-0xCF; the rest reads "--".
bool IsImplementedRegister(int address)
{
    return address < 0x50 || (address >= 0x80 && address < 0xD0);
}

QString Hex2(int value) { return QString::fromStdString(velostra::HexText(value, 2)); }
} // namespace

TfrmFileReg::TfrmFileReg(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmFileReg"));
    QFont windowFont = font();
    windowFont.setPixelSize(FontPixelSize);
    setFont(windowFont);
    setWindowTitle(QStringLiteral("RAM"));
    setFixedSize(ClientWidthPx, ClientHeightPx);

    grdFileReg = new velostra::TMemoryGrid(RegisterRows, this);
    grdFileReg->setGeometry(0, 0, GridSizePx, GridSizePx);

    Label1 = new QLabel(QStringLiteral("W Register:"), this);
    Label1->move(3, 293);
    lblWReg = new QLabel(QStringLiteral("WReg"), this);
    lblWReg->move(67, 293);
    lblWReg->setMinimumWidth(40);
}

void TfrmFileReg::ShowRegisters(const CPicEmu& emu)
{
    for (int r = 0; r < RegisterRows; ++r) {
        for (int k = 0; k < velostra::TMemoryGrid::Columns; ++k) {
            const int address = velostra::TMemoryGrid::Columns * r + k;
            grdFileReg->SetCellText(r, k,
                                    IsImplementedRegister(address)
                                        ? Hex2(emu.GetFileRegister(address))
                                        : QStringLiteral("--"));
        }
    }
    lblWReg->setText(Hex2(emu.GetW()));
}
