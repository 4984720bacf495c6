#include "engine/effects/StereoDelay.h"

#include <algorithm>
#include <cmath>

StereoDelay::Line::Line (int numPositions)
    : length (numPositions),
      buffer (static_cast<size_t> (numPositions) + 1, 0.0f)
{
}

float StereoDelay::Line::read (float delay) const noexcept
{
    // A delay of 0 would land on the oldest sample of the ring, a whole line length ago:
    // the shortest echo the line can give is one sample.
    // (A non-finite delay reads the newest sample rather than outside the buffer.)
    const float d = delay >= 1.0f ? std::min (delay, static_cast<float> (length)) : 1.0f;
    const float r = static_cast<float> (length) - d;
    const int i = static_cast<int> (r);

    int j = writePosition + i;
    if (j >= length) j -= length;

    int k = j + 1;
    if (k >= length) k -= length;

    return buffer[(size_t) j] + (buffer[(size_t) k] - buffer[(size_t) j]) * (r - static_cast<float> (i));
}

void StereoDelay::Line::write (float value) noexcept
{
    buffer[(size_t) writePosition] = value;

    if (++writePosition >= length)
        writePosition = 0;
}

void StereoDelay::Line::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writePosition = 0;
}

StereoDelay::StereoDelay (float rate)
    : lineA (std::max (1, static_cast<int> (0.5f * rate))),
      lineB (std::max (1, static_cast<int> (0.5f * rate))),
      sampleRate (rate),
      timeCoefficient (static_cast<float> (std::exp (std::log (0.01) / (rate * 250.0 / 1000.0))))
{
}

void StereoDelay::setLevel (float x)       { levelTarget.store (x, std::memory_order_relaxed); }
void StereoDelay::setTime (float x)        { timeTarget.store (x, std::memory_order_relaxed); }
void StereoDelay::setFeedback (float x)    { feedback.store (x, std::memory_order_relaxed); }
void StereoDelay::setStereoWidth (float x) { stereoWidth.store (x > 0.0f ? x : 0.001f, std::memory_order_relaxed); }

void StereoDelay::reset() noexcept
{
    smoothedTime = timeTarget.load (std::memory_order_relaxed);
    lineA.clear();
    lineB.clear();
}

void StereoDelay::process (float& left, float& right) noexcept
{
    const float m = (left + right) * 0.5f;
    const float target = timeTarget.load (std::memory_order_relaxed);
    const float n = static_cast<float> (lineA.length);

    smoothedTime = target + (smoothedTime - target) * timeCoefficient;

    const float previousTapB = tapB;
    tapA = lineA.read (smoothedTime * n);
    lineA.write (m + feedback.load (std::memory_order_relaxed) * previousTapB);

    tapB = lineB.read (smoothedTime * stereoWidth.load (std::memory_order_relaxed) * n);
    lineB.write (tapA);

    const float s = level.step (levelTarget.load (std::memory_order_relaxed));
    left += s * tapA;
    right += s * tapB;
}
