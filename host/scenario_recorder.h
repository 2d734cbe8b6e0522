// The scenario recorder's run observer: it passes the engine's device mouse events, the steps
// their level changes reached the chip and the chip resets to a TScenarioRecording.
#pragma once

#include "scenario_recording.h"
#include "simulation.h"

namespace velostra {

class TScenarioRecorder : public TRunObserver {
public:
    explicit TScenarioRecorder(TSimulation& sim) : Sim(sim) {}
    ~TScenarioRecorder() override { Stop(); }
    TScenarioRecorder(const TScenarioRecorder&) = delete;
    TScenarioRecorder& operator=(const TScenarioRecorder&) = delete;

    // Starts recording at the engine's step.
    void Start()
    {
        Recording.Start(Sim.StepCount());
        Sim.AddObserver(this);
    }
    void Stop()
    {
        if (Recording.Recording()) {
            Recording.Stop();
            Sim.RemoveObserver(this);
        }
    }
    bool IsRecording() const { return Recording.Recording(); }

    void DeviceMouse(long long step, const TDeviceMouse& mouse) override
    {
        Recording.Mouse(step, mouse);
    }
    void DeviceInputReached(long long step, long long inputId) override
    {
        Recording.InputReached(step, inputId);
    }
    void ChipReset(long long step) override { Recording.Reset(step); }

    TScenarioRecording Recording;

private:
    TSimulation& Sim;
};

} // namespace velostra
