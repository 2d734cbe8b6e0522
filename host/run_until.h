// Temporary stops for the run commands Step Over, Step Out and Run to Cursor: an observer that
// watches every step and ends the run when its condition holds. It is not the breakpoint; the
// breakpoint still stops the run first when the program reaches it.
#pragma once

#include "simulation.h"

namespace velostra {

class TRunUntil : public TRunObserver {
public:
    enum class TGoal {
        Address,      // the PC reaches an address (Run to Cursor)
        ReturnTo,     // the PC reaches an address at the depth the run started at (Step Over)
        LeaveRoutine, // the current subroutine (or interrupt handler) returns (Step Out)
    };

    // Attaches itself to `sim` (from the chip's state now) until destroyed.
    TRunUntil(TSimulation& sim, TGoal goal, int address = -1);
    ~TRunUntil() override;
    TRunUntil(const TRunUntil&) = delete;
    TRunUntil& operator=(const TRunUntil&) = delete;

    TStepInterest StepInterest() const override { return TStepInterest::EveryStep; }
    void StepExecuted(long long step, const CPicEmu& emu) override;
    void ChipReset(long long step) override;

    // True once the condition held and the run was asked to stop.
    bool Reached() const { return Done; }
    // Calls, interrupt entries and returns since the start: +1 deeper, -1 shallower.
    int Depth() const { return RelativeDepth; }

private:
    TSimulation& Sim;
    TGoal Goal;
    int Address = -1;
    int LastStackPointer = 0;
    int RelativeDepth = 0;
    bool Done = false;
};

// The address after the instruction at `pc` when that instruction is a CALL, else -1: Step Over
// runs to it, anything else is a plain Step.
int StepOverTarget(const CPicEmu& emu, const std::vector<std::string>& programWords);

} // namespace velostra
