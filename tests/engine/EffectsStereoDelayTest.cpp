#include "engine/effects/StereoDelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    struct Rendered { std::vector<float> left, right; };

    // An impulse of 1 on both channels at `at`, after the settings (and the level
    // smoother) have settled.
    Rendered renderImpulse (StereoDelay& delay, int at, int length)
    {
        delay.reset();
        Rendered out { std::vector<float> ((size_t) length), std::vector<float> ((size_t) length) };

        for (int i = 0; i < length; ++i)
        {
            float l = i == at ? 1.0f : 0.0f, r = l;
            delay.process (l, r);
            out.left[(size_t) i] = l;
            out.right[(size_t) i] = r;
        }

        return out;
    }

    // Indices whose magnitude is above a small threshold.
    std::vector<int> peaks (const std::vector<float>& x, float threshold = 0.01f)
    {
        std::vector<int> found;
        for (size_t i = 0; i < x.size(); ++i)
            if (std::abs (x[i]) > threshold)
                found.push_back ((int) i);
        return found;
    }
}

TEST (StereoDelay, EchoPositionsLeftRightAndFeedback)
{
    StereoDelay delay (44100.0f);
    EXPECT_EQ (delay.getLineLength(), 22050);

    delay.setLevel (1.0f);
    delay.setTime (0.5f);
    delay.setStereoWidth (1.0f);
    delay.setFeedback (0.5f);

    const int t0 = 2000;
    auto out = renderImpulse (delay, t0, t0 + 50000);

    // Left: the dry impulse, the echo after the delay time, then the repeat through the
    // feedback, which adds both delays again plus the one sample by which the feedback
    // takes the previous sample's right tap.
    const std::vector<int> left { t0, t0 + 11025, t0 + 22050 + 11025 + 1 };
    const std::vector<int> right { t0, t0 + 22050, t0 + 22050 + 22050 + 1 };
    EXPECT_EQ (peaks (out.left), left);
    EXPECT_EQ (peaks (out.right), right);

    EXPECT_NEAR (out.left[(size_t) t0 + 11025], 1.0f, 0.001f);
    EXPECT_NEAR (out.right[(size_t) t0 + 22050], 1.0f, 0.001f);
    EXPECT_NEAR (out.left[(size_t) t0 + 33076], 0.5f, 0.001f);
    EXPECT_NEAR (out.right[(size_t) t0 + 44101], 0.5f, 0.001f);
}

TEST (StereoDelay, LevelZeroLeavesThePairPracticallyUnchanged)
{
    StereoDelay delay (44100.0f);
    delay.setTime (0.3f);
    delay.setFeedback (0.9f);
    delay.setStereoWidth (0.7f);

    for (int i = 0; i < 30000; ++i)
    {
        const float inL = std::sin (0.01f * (float) i), inR = 0.5f * std::cos (0.003f * (float) i);
        float l = inL, r = inR;
        delay.process (l, r);
        // The level smoother settles about 0.0001 above its target of 0.
        ASSERT_NEAR (l, inL, 2.0e-3f);
        ASSERT_NEAR (r, inR, 2.0e-3f);
    }
}

TEST (StereoDelay, ZeroTimeGivesTheShortestEchoNotAWholeLine)
{
    StereoDelay delay (44100.0f);
    delay.setLevel (1.0f);
    delay.setTime (0.0f);
    delay.setStereoWidth (0.0f); // stored as 0.001
    EXPECT_FLOAT_EQ (delay.getStereoWidth(), 0.001f);

    const int t0 = 2000;
    auto out = renderImpulse (delay, t0, t0 + 23000);

    EXPECT_EQ (peaks (out.left), (std::vector<int> { t0, t0 + 1 }));
    EXPECT_EQ (peaks (out.right), (std::vector<int> { t0, t0 + 2 }));
}

TEST (StereoDelay, MinimumWidthKeepsTheEchoPracticallyMono)
{
    StereoDelay delay (44100.0f);
    delay.setLevel (1.0f);
    delay.setTime (0.01f); // 220.5 samples
    delay.setStereoWidth (-1.0f);

    const int t0 = 2000;
    auto out = renderImpulse (delay, t0, t0 + 1000);

    // The right echo trails the left one by at most a sample or two.
    const auto l = peaks (out.left, 0.1f), r = peaks (out.right, 0.1f);
    ASSERT_GE (l.size(), 2u);
    ASSERT_GE (r.size(), 2u);
    EXPECT_NEAR (r[1] - l[1], 1, 1);
}

TEST (StereoDelay, TimeGlidesOver250Milliseconds)
{
    StereoDelay delay (44100.0f);
    delay.setTime (0.25f);
    delay.reset();
    EXPECT_FLOAT_EQ (delay.getSmoothedTime(), 0.25f);

    delay.setTime (0.75f);
    float l = 0.0f, r = 0.0f;

    for (int i = 0; i < 11025 - 100; ++i)
        delay.process (l, r);

    EXPECT_LT (delay.getSmoothedTime(), 0.25f + 0.99f * 0.5f);

    for (int i = 0; i < 100; ++i)
        delay.process (l, r);

    EXPECT_GE (delay.getSmoothedTime(), 0.25f + 0.99f * 0.5f - 1.0e-5f);
    EXPECT_LT (delay.getSmoothedTime(), 0.75f);
}

TEST (StereoDelay, TimesOutsideTheLineStayInsideIt)
{
    // A time above 1 is held at the whole line; below 0, or not a number, it gives the
    // shortest echo instead of a read outside the buffer.
    struct Case { float time; int echoAfter; };

    for (auto c : { Case { 5.0f, 22050 }, Case { -2.0f, 1 }, Case { std::nanf (""), 1 } })
    {
        StereoDelay delay (44100.0f);
        delay.setLevel (1.0f);
        delay.setStereoWidth (1.0f);
        delay.setTime (c.time);

        const int t0 = 2000;
        auto out = renderImpulse (delay, t0, t0 + 23000);
        EXPECT_EQ (peaks (out.left), (std::vector<int> { t0, t0 + c.echoAfter })) << c.time;
    }
}
