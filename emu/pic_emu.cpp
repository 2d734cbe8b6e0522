// CPicEmu state: construction, reset, program words and the public accessors the loader,
// the memory windows, pin propagation and run control use.
#include "pic_emu.h"

#include "pic_decode.h"
#include "pic_registers.h"

#include <algorithm>

namespace {

uint8_t WithBit(uint8_t byte, int value, int bit)
{
    const auto mask = static_cast<uint8_t>(1u << bit);
    return static_cast<uint8_t>(value == 1 ? byte | mask : byte & ~mask);
}

bool IsBitNumber(int bit) { return bit >= 0 && bit <= 7; }

} // namespace

CPicEmu::CPicEmu()
{
    // No program yet: every slot executes as the erased word.
    ProgramKind.fill(velostra::ADDLW);
    ProgramArg1.fill(0xFF);
    BuildOps();
    ClearEeprom();
    Reset();
}

void CPicEmu::Reset()
{
    Model = NextModel;
    if (Model == velostra::TChipModel::Silicon) {
        SiliconPowerOnReset();
    } else {
        ResetSimple();
    }
}

void CPicEmu::ResetSimple()
{
    namespace Reg = velostra::Reg;
    const auto both = [this](int f, uint8_t value) {
        Regs[f] = value;
        Regs[f | Reg::Bank1] = value;
    };
    Regs[Reg::Tmr0] = 0;
    both(Reg::Pcl, 0);
    both(Reg::Status, velostra::StatusAtReset);
    Regs[Reg::PortA] = 0;
    Regs[Reg::PortB] = 0;
    Regs[Reg::EeData] = 0;
    Regs[Reg::EeAdr] = 0;
    both(Reg::Pclath, 0);
    both(Reg::Intcon, 0);
    Regs[Reg::Option] = velostra::OptionAtReset;
    Regs[Reg::TrisA] = velostra::TrisAAtReset;
    Regs[Reg::TrisB] = velostra::TrisBAtReset;
    Regs[Reg::EeCon1] = 0;
    std::fill(Regs.begin() + Reg::GeneralFirst, Regs.begin() + Reg::GeneralLast + 1, 0);
    std::fill(Regs.begin() + Reg::UnreachableFirst, Regs.begin() + Reg::UnreachableLast + 1, 0);

    W = 0;
    PC = 0;
    PrescaleCount = 0;
    InstructionCount = 0;
    EeWriteState = EeIdle; // abandons a write in progress; EeWriteCount is kept
    StackPtr = StackDepth - 1;
    PrescaleRate = velostra::PrescaleDivisors[velostra::OptionAtReset & velostra::OptionBit::PS];
    GieLatch = 0;
    EeieLatch = 0;
    T0ieLatch = 0;
    InteLatch = 0;
    RbieLatch = 0;
    IntedgLatch = 0; // falling edge, although OPTION reads 0xFF; PsaLatch is kept
    PrevRB0 = 0;
    PrevPortB = 0;
}

void CPicEmu::ClearEeprom() { Eeprom.fill(0); }

void CPicEmu::SetProgramWord(const char* text, int address)
{
    if (text == nullptr || address < 0 || address >= ProgramSize) {
        return;
    }
    auto& entry = ProgramText[static_cast<std::size_t>(address)];
    entry.fill('\0');
    for (std::size_t i = 0; i < entry.size() - 1 && text[i] != '\0'; ++i) {
        entry[i] = text[i];
    }
}

void CPicEmu::SetPortABit(int value, int bit)
{
    if (IsBitNumber(bit)) {
        Regs[velostra::Reg::PortA] = WithBit(Regs[velostra::Reg::PortA], value, bit);
    }
}

void CPicEmu::SetPortBBit(int value, int bit)
{
    if (IsBitNumber(bit)) {
        Regs[velostra::Reg::PortB] = WithBit(Regs[velostra::Reg::PortB], value, bit);
    }
}

uint8_t CPicEmu::GetFileRegister(int index) const
{
    if (index < 0 || index >= RegisterFileSize) {
        return 0;
    }
    return Regs[static_cast<std::size_t>(index)];
}

uint8_t CPicEmu::GetEepromByte(int index) const
{
    if (index < 0 || index >= EepromSize) {
        return 0;
    }
    return Eeprom[static_cast<std::size_t>(index)];
}

int CPicEmu::GetInstructionCount() const { return InstructionCount; }
