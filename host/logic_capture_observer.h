// The logic analyzer's run observer: it fills a TLogicCapture from the engine's pin changes (TRIS
// changes at their exact step), marks chip resets and notes batch ends for the redraw. Painting
// never happens here; the window polls Dirty or reacts to OnBatchEnded from its event loop.
#pragma once

#include "logic_capture.h"
#include "pic_emu.h"
#include "simulation.h"

#include <functional>

namespace velostra {

inline TPinWord PinWordOf(const CPicEmu& emu)
{
    return PackPinWord(emu.GetPortA(), emu.GetPortB(), emu.GetTrisA(), emu.GetTrisB());
}

class TLogicCaptureObserver : public TRunObserver {
public:
    explicit TLogicCaptureObserver(TSimulation& sim,
                                   std::size_t maxChanges = DefaultMaxLogicChanges)
        : Capture(maxChanges), Sim(sim)
    {
    }
    ~TLogicCaptureObserver() override { Detach(); }
    TLogicCaptureObserver(const TLogicCaptureObserver&) = delete;
    TLogicCaptureObserver& operator=(const TLogicCaptureObserver&) = delete;

    // Starts a new capture at the engine's step and pin state and watches the run.
    void Attach()
    {
        Capture.Start(Sim.StepCount(), PinWordOf(*Sim.Emu), Sim.Emu->GetW());
        if (!IsAttached) {
            Sim.AddObserver(this);
            IsAttached = true;
        }
        Dirty = true;
    }
    // Stops watching; the capture stays as it is.
    void Detach()
    {
        if (IsAttached) {
            Sim.RemoveObserver(this);
            IsAttached = false;
        }
    }
    bool Attached() const { return IsAttached; }

    TStepInterest StepInterest() const override { return TStepInterest::TrisWrites; }
    void PinsChanged(long long step, const CPicEmu& emu) override
    {
        Capture.Add(step, PinWordOf(emu), emu.GetW());
        Dirty = true;
    }
    void BatchEnded(long long step, const CPicEmu& emu) override
    {
        static_cast<void>(emu);
        Capture.Reach(step);
        Dirty = true;
        if (OnBatchEnded) {
            OnBatchEnded();
        }
    }
    void ChipReset(long long step) override
    {
        Capture.MarkReset(step);
        Dirty = true;
    }

    TLogicCapture Capture;
    bool Dirty = false; // the capture changed since the window last drew it
    std::function<void()> OnBatchEnded;

private:
    TSimulation& Sim;
    bool IsAttached = false;
};

} // namespace velostra
