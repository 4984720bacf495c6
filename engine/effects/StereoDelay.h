#pragma once

#include "engine/effects/GainSmoother.h"

#include <atomic>
#include <vector>

/** The echo of the chain: line A delays the mono sum plus feedback by the delay time and
    feeds the left channel; line B delays line A's output further by the time times the
    stereo width and feeds the right channel and the feedback. The delay time glides to a
    new setting (99 % in 250 ms), so moving the time bends the echoes' pitch.

    The setters may run on any thread while the audio thread calls process(). */
class StereoDelay
{
public:
    explicit StereoDelay (float sampleRate);

    void process (float& left, float& right) noexcept;

    /** Snaps the gliding time to its target and clears both lines. The level smoother and
        the last taps keep their values. Not for the audio thread's concurrent use: the
        offline render calls it before it starts. */
    void reset() noexcept;

    /** Echo level (the chain passes the control value squared). */
    void setLevel (float levelTarget);

    /** Delay time as a fraction 0..1 of the line length (half a second). */
    void setTime (float timeFraction);

    void setFeedback (float feedback);

    /** Extra delay of the right channel as a fraction of the delay time; 0.001 when the
        value is not above 0. */
    void setStereoWidth (float width);

    int getLineLength() const noexcept         { return lineA.length; }
    float getSmoothedTime() const noexcept     { return smoothedTime; }
    float getTimeCoefficient() const noexcept  { return timeCoefficient; }
    float getStereoWidth() const noexcept      { return stereoWidth.load (std::memory_order_relaxed); }

private:
    /** A circular line read before it is written, with linear interpolation. */
    struct Line
    {
        explicit Line (int numPositions);

        /** The value written `delay` samples ago, 1 <= delay <= length (clamped). */
        float read (float delay) const noexcept;
        void write (float value) noexcept;
        void clear() noexcept;

        int length;
        std::vector<float> buffer;
        int writePosition = 0;
    };

    Line lineA, lineB;
    std::atomic<float> levelTarget { 0.0f };
    std::atomic<float> timeTarget { 0.0f };
    std::atomic<float> feedback { 0.0f };
    std::atomic<float> stereoWidth { 0.0f };
    float tapA = 0.0f;
    float tapB = 0.0f;
    float sampleRate;
    float smoothedTime = 0.0f;
    float timeCoefficient;
    GainSmoother level { 0.99f };
};
