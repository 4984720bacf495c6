#pragma once

#include <atomic>

/** One rotor of the rotary speaker (the horn or the drum): its speed moves toward a
    target by fixed steps per sample, and with front stop it halts at its stop position.

    Everything here belongs to the audio thread once the speaker is built, except the
    phase that getPhase() publishes for the display refresh. */
class RotaryRotor
{
public:
    explicit RotaryRotor (float sampleRate);

    /** One sample: speed toward the target, the stop check, then the phase advance. */
    void step() noexcept;

    void setTarget (float hz) noexcept             { target = hz; }
    void setSteps (float up, float down) noexcept  { upStep = up; downStep = down; }
    void setStopThreshold (float hz) noexcept      { stopThreshold = hz; }
    void setStopPosition (float p) noexcept        { stopPosition = p; }
    void setFrontStop (bool on) noexcept           { frontStop = on; }
    void setMode (int newMode) noexcept            { mode = newMode; }
    void setPhase (float p) noexcept;

    float getSpeed() const noexcept         { return speed; }
    float getTarget() const noexcept        { return target; }
    float getUpStep() const noexcept        { return upStep; }
    float getDownStep() const noexcept      { return downStep; }
    float getStopThreshold() const noexcept { return stopThreshold; }
    float getStopPosition() const noexcept  { return stopPosition; }
    bool hasFrontStop() const noexcept      { return frontStop; }
    int getMode() const noexcept            { return mode; }

    /** The phase 0..1, safe to read from any thread. */
    float getPhase() const noexcept { return publishedPhase.load (std::memory_order_relaxed); }

    /** Width of the window below the stop position in which a stopping rotor halts. */
    static constexpr float stopWindow = 0.05f;

private:
    float sampleRate;
    float speed = 0.0f;
    float target = 0.0f;
    float upStep = 0.0f;
    float downStep = 0.0f;
    float stopThreshold = 0.0f;
    float stopPosition = 0.01f;
    bool frontStop = true;
    int mode = 0;

    float phase = 0.01f;
    float rateFactor;
    float increment = 0.0f;
    std::atomic<float> publishedPhase { 0.01f };
};
