// Temporary stops for Step Over, Step Out and Run to Cursor.
#include "run_until.h"

#include "pic_decode.h"
#include "pic_emu.h"

namespace velostra {

TRunUntil::TRunUntil(TSimulation& sim, TGoal goal, int address)
    : Sim(sim), Goal(goal), Address(address), LastStackPointer(sim.Emu->GetStackPointer())
{
    Sim.AddObserver(this);
}

TRunUntil::~TRunUntil() { Sim.RemoveObserver(this); }

void TRunUntil::StepExecuted(long long step, const CPicEmu& emu)
{
    static_cast<void>(step);
    // One step moves the ring stack's pointer by at most two pushes (a CALL followed by an
    // interrupt entry) or one pop; read modulo the depth, the move says which.
    const int stackPointer = emu.GetStackPointer();
    const int moved = (stackPointer - LastStackPointer + CPicEmu::StackDepth) % CPicEmu::StackDepth;
    RelativeDepth += moved == CPicEmu::StackDepth - 1 ? -1 : moved;
    LastStackPointer = stackPointer;
    if (Done) {
        return;
    }
    switch (Goal) {
    case TGoal::Address:
        Done = emu.GetPC() == Address;
        break;
    case TGoal::ReturnTo:
        Done = emu.GetPC() == Address && RelativeDepth <= 0;
        break;
    case TGoal::LeaveRoutine:
        Done = RelativeDepth < 0;
        break;
    }
    if (Done) {
        Sim.RequestStop();
    }
}

void TRunUntil::ChipReset(long long step)
{
    static_cast<void>(step);
    // After a reset there is no routine to return from: the depth counts from the new start.
    LastStackPointer = Sim.Emu->GetStackPointer();
    RelativeDepth = 0;
}

int StepOverTarget(const CPicEmu& emu, const std::vector<std::string>& programWords)
{
    const int pc = emu.GetPC();
    if (pc < 0 || pc >= static_cast<int>(programWords.size())) {
        return -1;
    }
    const DecodedWord word = DecodeWordText(programWords[static_cast<std::size_t>(pc)].c_str());
    return word.Kind == CALL ? (pc + 1) & 0x1FFF : -1;
}

} // namespace velostra
