#include "engine/LegacyTestSupport.h"

#include <gtest/gtest.h>

using namespace legacytest;

namespace
{
    /** Runs the rotary stage on silence until the horn (or drum) speed passes a value;
        returns the number of samples, or -1 when it does not within the limit. */
    int samplesUntil (LegacyOrganEngine& e, bool horn, float speed, bool rising, int limit)
    {
        for (int i = 1; i <= limit; ++i)
        {
            float l = 0.0f, r = 0.0f;
            e.processRotary (l, r);
            const float s = horn ? e.getHornSpeed() : e.getDrumSpeed();
            if (rising ? s >= speed : s <= speed)
                return i;
        }
        return -1;
    }

    void run (LegacyOrganEngine& e, int samples)
    {
        for (int i = 0; i < samples; ++i)
        {
            float l = 0.0f, r = 0.0f;
            e.processRotary (l, r);
        }
    }
}

TEST (LegacyRotary, LineLengthsAtBothRates)
{
    struct Case
    {
        float rate;
        int scanner[15];
        int combs[8];
        int ambienceDelay, drumDoppler, drumDelay, reflection, hornTap;
    };

    const Case cases[] = {
        { 44100.0f, { 2, 5, 8, 10, 13, 16, 18, 21, 24, 26, 29, 32, 40, 45, 48 },
          { 418, 445, 478, 508, 533, 558, 583, 606 }, 585, 105, 648, 123, 220 },
        { 48000.0f, { 2, 5, 8, 11, 14, 17, 20, 23, 26, 29, 32, 35, 43, 49, 52 },
          { 455, 484, 521, 553, 580, 608, 635, 659 }, 637, 115, 705, 134, 240 },
    };

    for (const auto& c : cases)
    {
        auto e = makeEngine (c.rate);

        for (int i = 0; i < 15; ++i)
            EXPECT_EQ (e->getScanner().getLineLength (i), c.scanner[i]) << c.rate << " line " << i;
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (e->getAmbience().getCombLength (i), c.combs[i]) << c.rate << " comb " << i;

        EXPECT_EQ (e->getAmbience().getDelayLength(), c.ambienceDelay);
        EXPECT_EQ (e->getCabinetRotary().getDrumDopplerSize(), c.drumDoppler);
        EXPECT_EQ (e->getCabinetRotary().getDrumDelayLength(), c.drumDelay);
        EXPECT_EQ (e->getCabinetRotary().getReflectionDelayLength(), c.reflection);
        EXPECT_EQ (e->getCabinetRotary().getHornTapSize(), c.hornTap);
        EXPECT_EQ (e->getTickLength(), (int) (c.rate * 0.005f));
    }
}

TEST (LegacyRotary, RotorsSpinUpAfterConstructionAndFollowTheSpeedSwitch)
{
    auto e = makeEngine();
    const float hornStep = e->hornStep, drumStep = e->drumStep;

    // From rest to slow: one horn step and 0.75 drum step per sample.
    const int hornSlow = samplesUntil (*e, true, 0.0765f - hornStep, true, 100000);
    EXPECT_NEAR (hornSlow, 0.0765f / hornStep, 3.0f);
    const int drumSlow = samplesUntil (*e, false, 0.072f - drumStep, true, 100000);
    EXPECT_NEAR (hornSlow + drumSlow, 0.072f / (0.75f * drumStep), 200.0f);

    // Slow to fast: about 0.6 s for the horn, 4.6 s for the drum.
    e->setParameter (55, 1.0f);
    const int hornUp = samplesUntil (*e, true, 0.66f - 2.0f * hornStep, true, 400000);
    EXPECT_NEAR (hornUp / 44100.0, 0.6, 0.02);
    const int drumUp = samplesUntil (*e, false, 0.62f - 1.75f * drumStep, true, 400000);
    EXPECT_NEAR ((hornUp + drumUp) / 44100.0, 4.6, 0.05);

    // In the fast range a speed above a lowered target stays where it is.
    e->setParameter (57, 0.5f);
    e->setParameter (55, 1.0f);
    const float fastHorn = e->getHornSpeed();
    run (*e, 1000);
    EXPECT_FLOAT_EQ (e->getHornSpeed(), fastHorn);
    e->setParameter (57, 0.66f);
    e->setParameter (55, 1.0f);
    run (*e, 20000);

    // Fast to slow: about 1.4 s (horn) and 6 s (drum).
    e->setParameter (55, 0.0f);
    const float slowHornStep = e->hornStep;
    const int hornDown = samplesUntil (*e, true, 0.0765f + slowHornStep, false, 400000);
    EXPECT_NEAR (hornDown / 44100.0, 1.4, 0.03);
    const int drumDown = samplesUntil (*e, false, 0.072f + 1.33f * e->drumStep, false, 400000);
    EXPECT_NEAR ((hornDown + drumDown) / 44100.0, 6.0, 0.06);
}

TEST (LegacyRotary, StoppingBringsBothRotorsToRest)
{
    auto e = makeEngine();
    run (*e, 44100);

    e->setParameter (55, 0.5f);
    EXPECT_EQ (e->stopFlag, 1);
    EXPECT_EQ (e->getLegacyRotary()->speedSelect, 0);
    run (*e, 44100 * 4);

    EXPECT_LE (e->getHornSpeed(), 0.0f);
    EXPECT_GE (e->getHornSpeed(), -e->hornStep);
    EXPECT_LE (e->getDrumSpeed(), 0.0f);
    EXPECT_GE (e->getDrumSpeed(), -e->drumStep);

    float horn1, drum1, horn2, drum2;
    e->getRotorPositions (horn1, drum1);
    run (*e, 1000);
    e->getRotorPositions (horn2, drum2);
    EXPECT_NEAR (horn1, horn2, 1.0e-3f);
    EXPECT_NEAR (drum1, drum2, 1.0e-3f);
}

TEST (LegacyRotary, SeparateRotaryModelRampsAroundItsTargets)
{
    auto e = makeEngine();
    e->rotaryModel = 7;
    e->setParameter (55, 1.0f);

    auto* rotary = e->getLegacyRotary();
    const float hornUp = (6.6f - 0.765f) / (44100.0f * 1.3f + 1.0f);
    run (*e, 44100);
    EXPECT_NEAR (rotary->getHornSpeed(), 44100.0f * hornUp, 1.0e-3f);
    run (*e, 44100);
    EXPECT_NEAR (rotary->getHornSpeed(), 6.6f, hornUp * 1.01f);

    // Stopped: both speeds fall and then alternate within one step around 0.
    e->setParameter (55, 0.5f);
    run (*e, 44100 * 12);
    EXPECT_NEAR (rotary->getHornSpeed(), 0.0f, (6.6f - 0.765f) / (44100.0f * 1.3f + 1.0f) * 1.01f);
    EXPECT_NEAR (rotary->getDrumSpeed(), 0.0f, (6.2f - 0.72f) / (44100.0f * 8.0f + 1.0f) * 1.01f);

    // The display follows the block's own rotors while it is in force.
    float horn, drum;
    e->getRotorPositions (horn, drum);
    EXPECT_FLOAT_EQ (horn, rotary->getHornPhase());
    EXPECT_FLOAT_EQ (drum, 1.0f - rotary->getDrumPhase());
}

TEST (LegacyRotary, BypassedRotaryPassesTheMixAtTheVolume)
{
    auto e = makeEngine();
    e->setParameter (50, 0.0f); // no overdrive
    e->setParameter (54, 0.0f); // no rotary
    e->setParameter (68, 1.0f); // volume 0.8

    float l = 0.0f, r = 0.0f;
    for (int i = 0; i < 44100; ++i)
    {
        l = 0.3f;
        r = 0.1f;
        e->processRotary (l, r);
    }

    // 2 x midGain x m x volume, with midGain 0.4 at the default spread.
    EXPECT_NEAR (l, 0.8f * 0.2f * 0.8f, 1.0e-4f);
    EXPECT_NEAR (r, l, 1.0e-6f);
}

TEST (LegacyRotary, CabinetWithoutRotorsIsMonoAtFullDistance)
{
    auto e = makeEngine();
    e->rotaryModel = 6;
    e->setParameter (62, 1.0f);
    e->setParameter (65, 0.0f);

    double energy = 0;
    for (int i = 0; i < 20000; ++i)
    {
        float l = std::sin ((float) i * 0.05f) * 0.5f, r = l;
        e->processRotary (l, r);
        ASSERT_FLOAT_EQ (l, r) << i;
        energy += (double) l * l;
    }
    EXPECT_GT (energy, 1.0);

    // At distance 0 the reflection spreads the two sides apart.
    e->setParameter (62, 0.0f);
    double difference = 0;
    for (int i = 0; i < 2000; ++i)
    {
        float l = std::sin ((float) i * 0.05f) * 0.5f, r = l;
        e->processRotary (l, r);
        difference += std::abs (l - r);
    }
    EXPECT_GT (difference, 1.0);
}

TEST (LegacyRotary, EveryModelStaysFinite)
{
    for (int model : { 1, 6, 7 })
    {
        auto e = makeEngine();
        e->rotaryModel = model;
        e->setParameter (50, 1.0f);
        e->setParameter (51, 0.9f);
        e->setParameter (55, 1.0f);

        double energy = 0;
        for (int i = 0; i < 44100; ++i)
        {
            float l = std::sin ((float) i * 0.02f) * 0.8f, r = std::sin ((float) i * 0.03f) * 0.8f;
            e->processRotary (l, r);
            ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << model;
            energy += (double) l * l + (double) r * r;
        }
        EXPECT_GT (energy, 10.0) << model;
    }
}

TEST (LegacyRotary, AmbienceArrivesAfterItsShortestComb)
{
    LegacyAmbience ambience;
    ambience.setup (44100.0f);

    int firstLeft = -1, firstRight = -1;
    for (int i = 0; i < 2000; ++i)
    {
        float aL, aR;
        ambience.process (i == 0 ? 1.0f : 0.0f, 1.0f, aL, aR);
        if (firstLeft < 0 && std::abs (aL) > 1.0e-5f)
            firstLeft = i;
        if (firstRight < 0 && std::abs (aR) > 1.0e-5f)
            firstRight = i;
    }

    EXPECT_GE (firstLeft, 418);
    EXPECT_LT (firstLeft, 430);
    EXPECT_GE (firstRight - firstLeft, 585);
    EXPECT_LT (firstRight - firstLeft, 590);

    // Emptied, it falls silent at once.
    ambience.clear();
    float aL = 1.0f, aR = 1.0f;
    for (int i = 0; i < 50; ++i)
        ambience.process (0.0f, 1.0f, aL, aR);
    EXPECT_EQ (aR, 0.0f);
}

TEST (LegacyRotary, ScannerTapsAndTypes)
{
    // A constant input settles every tap to it: vibrato types give it back unchanged,
    // chorus types 1.4 times it.
    for (int type = 0; type < 6; ++type)
    {
        LegacyScanner scanner;
        scanner.setup (44100.0f);
        float y = 0.0f;
        for (int i = 0; i < 5000; ++i)
            y = scanner.step (1.0f, type);
        EXPECT_NEAR (y, (type & 1) != 0 ? 1.4f : 1.0f, 1.0e-3f) << "type " << type;
    }

    // Switching the type brings in lines that still hold what they held when last used:
    // after C1 on a steady input, C3's unused lines are empty, so C3 first falls short.
    {
        LegacyScanner scanner;
        scanner.setup (44100.0f);
        for (int i = 0; i < 5000; ++i)
            scanner.step (1.0f, 1);
        float lowest = 2.0f;
        for (int i = 0; i < 30; ++i)
            lowest = std::min (lowest, scanner.step (1.0f, 5));
        EXPECT_LT (lowest, 1.35f);
    }

    // An impulse comes back no later than the longest line of the type: V3 reaches
    // further than V1.
    const auto lastEcho = [] (int type)
    {
        LegacyScanner scanner;
        scanner.setup (44100.0f);
        int last = -1;
        for (int i = 0; i < 200; ++i)
            if (std::abs (scanner.step (i == 0 ? 1.0f : 0.0f, type)) > 1.0e-6f)
                last = i;
        return last;
    };

    EXPECT_LE (lastEcho (0), 21);
    EXPECT_GT (lastEcho (4), 21);
    EXPECT_LE (lastEcho (4), 48);
}
