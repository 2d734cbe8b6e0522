// The RAM window.
#include "file_reg_window.h"

#include "pic_emu.h"

namespace {
constexpr int ClientWidthPx = 292;
constexpr int ClientHeightPx = 308;
constexpr int GridSizePx = 292;
constexpr int RegisterRows = 16;

// The register file implements 0x00-0x4F and 0x80-0xCF; the rest reads "--".
bool IsImplementedRegister(int address)
{
    return address < 0x50 || (address >= 0x80 && address < 0xD0);
}
} // namespace

TfrmFileReg::TfrmFileReg(QWidget* parent) : QWidget(parent, velostra::MemoryWindowFlags)
{
    velostra::SetUpMemoryWindow(*this, QStringLiteral("frmFileReg"), QStringLiteral("RAM"),
                                ClientWidthPx, ClientHeightPx);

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
    grdFileReg->Fill(RegisterRows, [&emu](int address) {
        return IsImplementedRegister(address) ? velostra::ByteText(emu.GetFileRegister(address))
                                              : QStringLiteral("--");
    });
    lblWReg->setText(velostra::ByteText(emu.GetW()));
}
