/*
 * Checks the overdrive through its per-sample and block paths. A drive of 0 leaves samples
 * untouched. A nonzero drive sets a pre-gain, an output gain, a ceiling, an envelope gain and a
 * filter, and the envelope of the input pulls the extra gain down on loud signals. Feedback
 * carries the output into the next input. The block path averages left and right, writes the
 * result to both, and must match process() bit for bit, envelope included.
 */
#include "engine/effects/Overdrive.h"
#include "tests/engine/EffectsTestSignals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace effects_test;

TEST (Overdrive, DriveZeroIsTransparentAndRestartsTheEnvelope)
{
    Overdrive drive (44100.0f);
    EXPECT_FALSE (drive.isOn());

    auto in = sine (220.0, 44100.0, 4410, 0.8);
    for (float x : in)
        ASSERT_EQ (drive.process (x), x);

    drive.setDrive (0.5f);
    for (float x : in)
        drive.process (x);
    EXPECT_GT (drive.getEnvelope(), 1.0f);

    drive.setDrive (0.0f);
    for (float x : in)
        ASSERT_EQ (drive.process (x), x);

    // Switched on again, the envelope starts from nothing.
    drive.setDrive (0.5f);
    drive.process (0.0f);
    EXPECT_LT (drive.getEnvelope(), 1.0e-6f);

    // Also when the drive comes back before the audio thread saw it at 0.
    for (float x : in)
        drive.process (x);
    EXPECT_GT (drive.getEnvelope(), 1.0f);

    drive.setDrive (0.0f);
    drive.setDrive (0.7f);
    drive.process (0.0f);
    EXPECT_LT (drive.getEnvelope(), 1.0e-6f);
}

TEST (Overdrive, SettingsPerDrive)
{
    struct Case { float d, preGain, outputGain, ceiling, envelopeGain, f, fb; };

    // The table's output gains, filter coefficients and feedbacks fit 0.9 - 0.45 d, 1 - 0.4 d and
    // 1.5 + 0.6 d, so d = 0.5 gives 0.675, 0.8 and 1.8. The feedback is checked only to 1e-4.
    const Case cases[] = {
        { 0.5f, 2.125f, 0.675f, 2.2f, 10.0f, 0.8f, 1.8f },
        { 1.0f, 6.25f,  0.45f,  2.5f, 10.0f, 0.6f, 2.1f },
        { 0.1f, 0.805f, 0.855f, 1.24f, 2.8f, 0.96f, 1.56f },
    };

    for (auto& c : cases)
    {
        Overdrive drive (44100.0f);
        drive.setDrive (c.d);
        EXPECT_TRUE (drive.isOn());
        EXPECT_FLOAT_EQ (drive.getPreGain(), c.preGain) << c.d;
        EXPECT_FLOAT_EQ (drive.getOutputGain(), c.outputGain) << c.d;
        EXPECT_FLOAT_EQ (drive.getDriveCeiling(), c.ceiling) << c.d;
        EXPECT_FLOAT_EQ (drive.getEnvelopeInputGain(), c.envelopeGain) << c.d;
        EXPECT_FLOAT_EQ (drive.getFilterCoefficient(), c.f) << c.d;
        EXPECT_NEAR (drive.getFilterFeedback(), c.fb, 1.0e-4f) << c.d;
    }

    Overdrive at48 (48000.0f);
    at48.setDrive (0.5f);
    // The filter coefficient scales with 44100 over the sample rate, so 0.8 at 44100 Hz becomes
    // 0.735 at 48000 Hz.
    EXPECT_FLOAT_EQ (at48.getFilterCoefficient(), 0.8f * 44100.0f / 48000.0f);
}

TEST (Overdrive, ShapeAndClip)
{
    EXPECT_FLOAT_EQ (Overdrive::shape (0.0f), 0.0f);
    // Each side of the curve is pinned separately: +1 maps to 0.97 but -1 maps to -1, and just
    // above 1 the output clips to 1.
    EXPECT_FLOAT_EQ (Overdrive::shape (0.5f), 0.735f);
    EXPECT_FLOAT_EQ (Overdrive::shape (1.0f), 0.97f);
    EXPECT_FLOAT_EQ (Overdrive::shape (1.0001f), 1.0f);
    EXPECT_FLOAT_EQ (Overdrive::shape (-1.0f), -1.0f);
    EXPECT_FLOAT_EQ (Overdrive::shape (-0.5f), -0.735f);
}

TEST (Overdrive, StepIsClippedAndSettlesAtTheOutputGainSquared)
{
    Overdrive drive (44100.0f);
    drive.setDrive (0.5f);

    float y = 0.0f;
    for (int i = 0; i < 4000; ++i)
        y = drive.process (1.0f);

    // 0.455625 is 0.675 squared, the output gain at drive 0.5 squared, reached once a held input
    // of 1 has settled over 4000 samples.
    EXPECT_NEAR (y, 0.455625f, 1.0e-4f);

    // With feedback the output feeds the next input: a small input is driven harder.
    Overdrive fed (44100.0f), plain (44100.0f);
    fed.setDrive (0.2f);
    plain.setDrive (0.2f);
    fed.setFeedback (1.0f);
    // The feedback control is halved, so 1.0 gives 0.5.
    EXPECT_FLOAT_EQ (fed.getFeedback(), 0.5f);

    float a = 0.0f, b = 0.0f;
    for (int i = 0; i < 4000; ++i)
    {
        a = fed.process (0.05f);
        b = plain.process (0.05f);
    }
    EXPECT_GT (a, b);
}

TEST (Overdrive, LouderSignalsGetLessExtraGain)
{
    // The envelope pulls the extra gain down toward 1: the ratio of output to input
    // shrinks as the input grows.
    auto ratio = [] (float amplitude)
    {
        Overdrive drive (44100.0f);
        drive.setDrive (0.3f);
        auto in = sine (110.0, 44100.0, 44100, amplitude);
        std::vector<float> out (in.size());
        for (size_t i = 0; i < in.size(); ++i)
            out[i] = drive.process (in[i]);
        // Only the second half-second is measured, after the envelope has followed the sine's
        // level.
        return amplitudeAt (out, 110.0, 44100.0, 22050, 22050) / amplitude;
    };

    // An input ten times quieter must come out with at least 1.2 times the output-to-input ratio.
    EXPECT_GT (ratio (0.01f), ratio (0.1f) * 1.2);
}

TEST (Overdrive, BlocksGiveTheSamplesOfOneByOne)
{
    // The block path takes the settings once per block: across drive changes, a
    // switch-off and a comeback before any sample, each block must give process()'s
    // samples to the bit.
    struct Step { float drive; float feedback; int blockLength; };
    const Step steps[] = { { 0.7f, 0.0f, 512 }, { 0.7f, 0.4f, 5 }, { 0.0f, 0.4f, 64 }, { 0.3f, 0.4f, 17 },
                           { 1.0f, 1.0f, 300 }, { -1.0f, 1.0f, 64 }, { 0.5f, 0.2f, 4 } };

    Overdrive byBlock (48000.0f), bySample (48000.0f);
    // Each block restarts from the head of this sine, so the inputs repeat while the states carry
    // over from block to block.
    const auto in = sine (330.0, 48000.0, 512, 1.5);
    for (const auto& s : steps)
    {
        for (auto* d : { &byBlock, &bySample })
        {
            if (s.drive < 0.0f)
            {
                d->setDrive (0.0f);   // off and straight back on before a sample
                d->setDrive (0.6f);
            }
            else
            {
                d->setDrive (s.drive);
            }
            d->setFeedback (s.feedback);
        }

        // Right is left times -0.5, so the averaged mono input is 0.25 of the sine. The expected
        // value feeds process() that same average, computed the same way.
        std::vector<float> left (in.begin(), in.begin() + s.blockLength), right (left);
        for (auto& x : right)
            x *= -0.5f;
        byBlock.processBlock (left.data(), right.data(), s.blockLength);
        for (int i = 0; i < s.blockLength; ++i)
        {
            const float expected = bySample.process ((in[(size_t) i] + in[(size_t) i] * -0.5f) * 0.5f);
            // memcmp compares bits, so -0 against 0 fails and equal NaNs pass, unlike ==.
            ASSERT_EQ (std::memcmp (&left[(size_t) i], &expected, sizeof (float)), 0) << "drive " << s.drive << ", sample " << i;
            ASSERT_EQ (std::memcmp (&right[(size_t) i], &expected, sizeof (float)), 0) << "drive " << s.drive << ", sample " << i;
        }
    }
    EXPECT_EQ (byBlock.getEnvelope(), bySample.getEnvelope());
}
