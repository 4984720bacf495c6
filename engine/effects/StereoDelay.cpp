/*
 * Builds the two half-second delay lines and the glide coefficient, and runs a block in three
 * steps: it copies the members into a State, lets processSettled do the leading samples four at a
 * time when the glide and level stand still, and steps the rest one by one. keep() then writes the
 * State back.
 */
#include "engine/effects/StereoDelay.h"

#include <algorithm>
#include <cmath>

StereoDelay::Line::Line (int numPositions)
    : length (numPositions),
      buffer (static_cast<size_t> (numPositions) + 1, 0.0f)
{
}

void StereoDelay::Line::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writePosition = 0;
}

// The coefficient leaves 1 % of a time change after 250 ms: at 48000 Hz that is 12000 samples,
// giving exp (ln 0.01 / 12000) ≈ 0.99962 per sample.
StereoDelay::StereoDelay (float rate)
    : lineA (std::max (1, static_cast<int> (0.5f * rate))),
      lineB (std::max (1, static_cast<int> (0.5f * rate))),
      sampleRate (rate),
      timeCoefficient (static_cast<float> (std::exp (std::log (0.01) / (rate * 250.0 / 1000.0))))
{
}

void StereoDelay::setLevel (float x)       { levelTarget = x; }
void StereoDelay::setTime (float x)        { timeTarget = x; }
void StereoDelay::setFeedback (float x)    { feedback = x; }
void StereoDelay::setStereoWidth (float x) { stereoWidth = x > 0.0f ? x : 0.001f; }

void StereoDelay::reset() noexcept
{
    smoothedTime = timeTarget;
    lineA.clear();
    lineB.clear();
}

void StereoDelay::processBlock (float* left, float* right, int n) noexcept
{
    const Settings now { timeTarget, feedback, stereoWidth, levelTarget };
    State state { lineA.cursor(), lineB.cursor(), smoothedTime, tapA, tapB, level };

    const int settled = isSettled (state, now) ? processSettled (state, now, left, right, n) : 0;
    for (int i = settled; i < n; ++i)
        step (state, now, left[i], right[i]);

    keep (state);
}
