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

    /** The rotor's own state and settings, a plain value: the speaker reads them at a
        block's start and puts back what moved at its end (setMoved). */
    struct Motion
    {
        /** One sample: speed toward the target, the stop check, then the phase advance. */
        void step() noexcept
        {
            // At the target the speed alternates by one step around it.
            if (speed < target)
                speed += upStep;
            else
                speed -= downStep;

            if (frontStop && mode == 0 && speed <= stopThreshold
                 && phase > stopPosition - stopWindow && phase < stopPosition)
                target = 0.0f;

            increment = speed * rateFactor;
            phase += increment;

            if (phase > 1.0f)
                phase -= 1.0f;
            else if (phase < 0.0f) // a stopped rotor hovering a step below 0 Hz turns back a little
                phase += 1.0f;
        }

        /** step()'s arithmetic on the moving values alone, its settings passed in (mayStop:
            front stop on and the stop mode chosen; stopLow: stopPosition - stopWindow),
            so that a block can hold the settings in registers and carry only what moves.
            It must stay step() to the bit (the block path's tests compare the two); step()
            keeps its own copy, which compiles to less for the per-sample path. */
        static void advance (float& speed, float& target, float& phase, float& increment,
                             float upStep, float downStep, float rateFactor,
                             bool mayStop, float stopThreshold, float stopLow, float stopPosition) noexcept
        {
            // At the target the speed alternates by one step around it.
            if (speed < target)
                speed += upStep;
            else
                speed -= downStep;

            if (mayStop && speed <= stopThreshold && phase > stopLow && phase < stopPosition)
                target = 0.0f;

            increment = speed * rateFactor;
            phase += increment;

            if (phase > 1.0f)
                phase -= 1.0f;
            else if (phase < 0.0f) // a stopped rotor hovering a step below 0 Hz turns back a little
                phase += 1.0f;
        }

        float speed = 0.0f;
        float target = 0.0f;
        float upStep = 0.0f;
        float downStep = 0.0f;
        float stopThreshold = 0.0f;
        float stopPosition = 0.01f;
        bool frontStop = true;
        int mode = 0;
        float phase = 0.01f;
        float rateFactor = 0.0f;
        float increment = 0.0f;
    };

    /** One sample: speed toward the target, the stop check, then the phase advance. */
    void step() noexcept { motion.step(); publish(); }

    void setTarget (float hz) noexcept             { motion.target = hz; }
    void setSteps (float up, float down) noexcept  { motion.upStep = up; motion.downStep = down; }
    void setStopThreshold (float hz) noexcept      { motion.stopThreshold = hz; }
    void setStopPosition (float p) noexcept        { motion.stopPosition = p; }
    void setFrontStop (bool on) noexcept           { motion.frontStop = on; }
    void setMode (int newMode) noexcept            { motion.mode = newMode; }
    void setPhase (float p) noexcept;

    float getSpeed() const noexcept         { return motion.speed; }
    float getTarget() const noexcept        { return motion.target; }
    float getUpStep() const noexcept        { return motion.upStep; }
    float getDownStep() const noexcept      { return motion.downStep; }
    float getStopThreshold() const noexcept { return motion.stopThreshold; }
    float getStopPosition() const noexcept  { return motion.stopPosition; }
    bool hasFrontStop() const noexcept      { return motion.frontStop; }
    int getMode() const noexcept            { return motion.mode; }

    /** The phase 0..1, safe to read from any thread. */
    float getPhase() const noexcept { return publishedPhase.load (std::memory_order_relaxed); }

    /** The state and settings for a block's run (setMoved puts back what moved). */
    const Motion& getMotion() const noexcept { return motion; }

    /** A block's end: what moved put back, the phase published. */
    void setMoved (float speed, float target, float phase, float increment) noexcept
    {
        motion.speed = speed;
        motion.target = target;
        motion.phase = phase;
        motion.increment = increment;
        publish();
    }

    /** Width of the window below the stop position in which a stopping rotor halts. */
    static constexpr float stopWindow = 0.05f;

private:
    void publish() noexcept { publishedPhase.store (motion.phase, std::memory_order_relaxed); }

    float sampleRate;
    Motion motion;
    std::atomic<float> publishedPhase { 0.01f };
};
