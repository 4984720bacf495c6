#pragma once

#include "engine/effects/GainSmoother.h"

#include <algorithm>
#include <vector>

/** The echo of the chain: line A delays the mono sum plus feedback by the delay time and
    feeds the left channel; line B delays line A's output further by the time times the
    stereo width and feeds the right channel and the feedback. The delay time glides to a
    new setting (99 % in 250 ms), so moving the time bends the echoes' pitch.

    All of it runs on the audio thread: the signal chain calls the setters between spans. */
class StereoDelay
{
public:
    explicit StereoDelay (float sampleRate);

    /** One sample (inline: the chain calls it in its per-stage loop). */
    void process (float& left, float& right) noexcept
    {
        const Settings now { timeTarget, feedback, stereoWidth, levelTarget };
        State state { lineA.cursor(), lineB.cursor(), smoothedTime, tapA, tapB, level };
        step (state, now, left, right);
        keep (state);
    }

    /** process over n samples, the settings taken once at the start. */
    void processBlock (float* left, float* right, int n) noexcept;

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
    float getStereoWidth() const noexcept      { return stereoWidth; }

private:
    /** A line's state as plain values, for loops that keep it in registers. */
    struct Cursor
    {
        float* buffer;
        int length;
        int position;

        /** The value written `delay` samples ago, 1 <= delay <= length (clamped). */
        float read (float delay) const noexcept
        {
            // A delay of 0 would land on the oldest sample of the ring, a whole line length
            // ago: the shortest echo the line can give is one sample.
            // (A non-finite delay reads the newest sample rather than outside the buffer.)
            const float d = delay >= 1.0f ? std::min (delay, static_cast<float> (length)) : 1.0f;
            const float r = static_cast<float> (length) - d;
            const int i = static_cast<int> (r);

            int j = position + i;
            if (j >= length) j -= length;

            int k = j + 1;
            if (k >= length) k -= length;

            return buffer[j] + (buffer[k] - buffer[j]) * (r - static_cast<float> (i));
        }

        void write (float value) noexcept
        {
            buffer[position] = value;

            if (++position >= length)
                position = 0;
        }
    };

    /** A circular line read before it is written, with linear interpolation. */
    struct Line
    {
        explicit Line (int numPositions);

        Cursor cursor() noexcept { return { buffer.data(), length, writePosition }; }
        void clear() noexcept;

        int length;
        std::vector<float> buffer;
        int writePosition = 0;
    };

    struct Settings
    {
        float time, feedback, width, level;
    };

    /** What a sample changes, in plain values. */
    struct State
    {
        Cursor a, b;
        float smoothedTime, tapA, tapB;
        GainSmoother level;
    };

    void step (State& s, const Settings& now, float& left, float& right) const noexcept
    {
        const float m = (left + right) * 0.5f;
        const float n = static_cast<float> (s.a.length);

        s.smoothedTime = now.time + (s.smoothedTime - now.time) * timeCoefficient;

        const float previousTapB = s.tapB;
        s.tapA = s.a.read (s.smoothedTime * n);
        s.a.write (m + now.feedback * previousTapB);

        s.tapB = s.b.read (s.smoothedTime * now.width * n);
        s.b.write (s.tapA);

        const float gain = s.level.step (now.level);
        left += gain * s.tapA;
        right += gain * s.tapB;
    }

    /** Whether the gliding time and the level stand still: one more step would leave
        both as they are, to the bit, and so would every later one. */
    bool isSettled (const State& s, const Settings& now) const noexcept;

    /** Samples 0.. of the block four at a time while the state is settled and both
        reads lie four samples or more behind the writes (see StereoDelayBlock.cpp);
        returns how many it did. */
    int processSettled (State& s, const Settings& now, float* left, float* right, int n) const noexcept;

    void keep (const State& s) noexcept
    {
        lineA.writePosition = s.a.position;
        lineB.writePosition = s.b.position;
        smoothedTime = s.smoothedTime;
        tapA = s.tapA;
        tapB = s.tapB;
        level = s.level;
    }

    Line lineA, lineB;
    float levelTarget { 0.0f };
    float timeTarget { 0.0f };
    float feedback { 0.0f };
    float stereoWidth { 0.0f };
    float tapA = 0.0f;
    float tapB = 0.0f;
    float sampleRate;
    float smoothedTime = 0.0f;
    float timeCoefficient;
    GainSmoother level { 0.99f };
};
