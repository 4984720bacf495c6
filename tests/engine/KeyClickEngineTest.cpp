// The key click heard through the whole tonewheel engine. Two engines built alike draw
// the same random numbers, so one setting changed between them shows exactly what that
// setting does to the rendered audio.

#include "OrganEngineTestHelpers.h"
#include "RenderedSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace organtest;

namespace
{
constexpr float rate = 44100.0f;
constexpr int ms = 44;

enum Drawbar { d16 = 0, d8 = 2 };

/** An engine with one 8' drawbar on the lower manual (no percussion there). */
std::unique_ptr<OrganEngine> lowerEightFoot (const std::function<void (OrganEngine&)>& setting = {})
{
    auto engine = OrganEngine::create (rate);
    allDrawbarsIn (*engine);
    engine->setLowerDrawbar (d8, 1.0f);
    if (setting)
        setting (*engine);
    return engine;
}

/** Mean absolute first difference over mean absolute value: larger for brighter sound. */
double brightness (const std::vector<float>& x)
{
    double slope = 0.0, level = 0.0;
    for (size_t i = 1; i < x.size(); ++i)
    {
        slope += std::fabs (x[i] - x[i - 1]);
        level += std::fabs (x[i]);
    }
    return slope / level;
}

std::vector<float> difference (const std::vector<float>& a, const std::vector<float>& b)
{
    std::vector<float> d (a.size());
    for (size_t i = 0; i < a.size(); ++i)
        d[i] = a[i] - b[i];
    return d;
}
} // namespace

TEST (KeyClickEngine, ClickSoundsWhileTheContactsClose)
{
    auto loud = lowerEightFoot ([] (OrganEngine& e) { e.setKeyClick (1.0f); });
    auto soft = lowerEightFoot ([] (OrganEngine& e) { e.setKeyClick (0.0f); });
    loud->noteOn (2, 60);
    soft->noteOn (2, 60);

    const auto a = render (*loud, (int) (0.4f * rate));
    const auto b = render (*soft, (int) (0.4f * rate));

    // The key travels for about 5 ms: the click is there, and grows with the knob.
    const float during = rendered::maxDifference (a, b, 0, 8 * ms);
    EXPECT_GT (during, 1.0e-3f);
    EXPECT_GT (rendered::peak (a, 0, 8 * ms), rendered::peak (b, 0, 8 * ms));

    // Once the key is down nothing but the tail of the filters differs.
    EXPECT_LT (rendered::maxDifference (a, b, 200 * ms, a.size()), during * 1.0e-3f);
}

TEST (KeyClickEngine, NoClickFromAManualWithEveryDrawbarIn)
{
    auto engine = lowerEightFoot ([] (OrganEngine& e) { e.setKeyClick (1.0f); e.setLowerDrawbar (d8, 0.0f); });
    engine->noteOn (2, 60);
    const auto travel = render (*engine, 30 * ms);
    engine->noteOff (2, 60, 127);
    const auto release = render (*engine, 30 * ms);

    EXPECT_EQ (rendered::peak (travel, 0, travel.size()), 0.0f);
    EXPECT_EQ (rendered::peak (release, 0, release.size()), 0.0f);
}

TEST (KeyClickEngine, ColourBrightensTheClick)
{
    auto clickOf = [] (float colour)
    {
        auto on = lowerEightFoot ([colour] (OrganEngine& e) { e.setKeyClick (1.0f); e.setKeyClickColor (colour); });
        auto off = lowerEightFoot ([colour] (OrganEngine& e) { e.setKeyClick (0.0f); e.setKeyClickColor (colour); });
        for (auto* e : { on.get(), off.get() })
            for (int n : { 60, 64, 67, 72 })
                e->noteOn (2, n);
        return difference (render (*on, 10 * ms), render (*off, 10 * ms));
    };

    EXPECT_GT (brightness (clickOf (1.0f)), brightness (clickOf (0.0f)) * 1.1);
}

TEST (KeyClickEngine, ReleaseClickFollowsVelocityAndItsKnob)
{
    auto releaseDifference = [] (float releaseKnob)
    {
        auto hard = lowerEightFoot ([releaseKnob] (OrganEngine& e) { e.setKeyClickRelease (releaseKnob); });
        auto gentle = lowerEightFoot ([releaseKnob] (OrganEngine& e) { e.setKeyClickRelease (releaseKnob); });
        for (auto* e : { hard.get(), gentle.get() })
        {
            e->noteOn (2, 60);
            render (*e, (int) (0.2f * rate));
        }
        hard->noteOff (2, 60, 127);
        gentle->noteOff (2, 60, 0);
        return rendered::maxDifference (render (*hard, 40 * ms), render (*gentle, 40 * ms), 0, 40 * ms);
    };

    EXPECT_GT (releaseDifference (1.0f), 1.0e-3f);
    EXPECT_EQ (releaseDifference (0.0f), 0.0f) << "no release click at all with the knob at 0";
}

TEST (KeyClickEngine, QuickReleasesBounceHowLongEverTheKeyWasHeldBefore)
{
    // The bounce burst's length is drawn up to the bounce limit: two engines that differ
    // only in that limit sound alike unless a bounce happened.
    struct Case { int idleBefore; int hold; bool bounces; };
    const Case cases[] = {
        { 0, 10 * ms, true },
        { 0, 60 * ms, false },
        { 0, 44100 + 5, false },        // just past a whole second
        { 0, 44100 + 100, false },
        { 0, 2 * 44101 + 50, false },
        { 44000, 300, true },           // a quick press across a second boundary
        { 88150, 100, true },
    };

    for (const auto& c : cases)
    {
        auto shortBounce = lowerEightFoot ([] (OrganEngine& e) { e.setKeyClickBounce (0.0f); });
        auto longBounce = lowerEightFoot ([] (OrganEngine& e) { e.setKeyClickBounce (1.0f); });

        for (auto* e : { shortBounce.get(), longBounce.get() })
        {
            render (*e, c.idleBefore);
            e->noteOn (2, 60);
            render (*e, c.hold);
            e->noteOff (2, 60, 64);
        }

        const float diff = rendered::maxDifference (render (*shortBounce, 60 * ms), render (*longBounce, 60 * ms), 0, 60 * ms);
        if (c.bounces)
            EXPECT_GT (diff, 1.0e-4f) << "idle " << c.idleBefore << ", held " << c.hold;
        else
            EXPECT_EQ (diff, 0.0f) << "idle " << c.idleBefore << ", held " << c.hold;
    }
}

TEST (KeyClickEngine, PedalClicksAtNoteOnAndAtReleaseWithoutBassDecay)
{
    auto pedalEngine = [] (float click, float bassDecay)
    {
        auto engine = OrganEngine::create (rate);
        allDrawbarsIn (*engine);
        engine->setPedalDrawbar16 (1.0f);
        engine->setKeyClick (click);
        engine->setBassDecay (bassDecay);
        return engine;
    };

    for (const float bassDecay : { 0.0f, 0.5f })
    {
        auto loud = pedalEngine (1.0f, bassDecay);
        auto soft = pedalEngine (0.0f, bassDecay);
        for (auto* e : { loud.get(), soft.get() })
            e->noteOn (3, 40);

        const auto onLoud = render (*loud, (int) (0.5f * rate));
        const auto onSoft = render (*soft, (int) (0.5f * rate));
        EXPECT_GT (rendered::maxDifference (onLoud, onSoft, 0, 5 * ms), 1.0e-3f) << "the note-on burst";

        for (auto* e : { loud.get(), soft.get() })
            e->noteOff (3, 40, 64);
        const float releaseClick = rendered::maxDifference (render (*loud, 10 * ms), render (*soft, 10 * ms), 0, 10 * ms);

        if (bassDecay > 0.0f)
            EXPECT_LT (releaseClick, 1.0e-5f) << "no release click with bass decay";
        else
            EXPECT_GT (releaseClick, 1.0e-4f);
    }
}

TEST (KeyClickEngine, ClickLengthStretchesThePercussionClick)
{
    // The top key with the "Spinet" wires feeds the percussion nothing but its click.
    auto clickEnergy = [] (float lengthKnob)
    {
        auto engine = OrganEngine::create (rate);
        allDrawbarsIn (*engine);
        engine->setVibratoUpper (false);
        engine->setResistorWires (2);
        engine->setKeyClickLength (lengthKnob);
        engine->setPercussion (false);
        engine->noteOn (1, 96);
        render (*engine, 20 * ms);
        engine->setPercussion (true);
        const auto audio = render (*engine, 50 * ms);
        return rendered::rms (audio, 0, audio.size());
    };

    // Same random draw, lengths 0.5 and 1.5 times the drawn one: about three times the energy.
    const double shortClick = clickEnergy (0.0f);
    const double longClick = clickEnergy (1.0f);
    EXPECT_GT (shortClick, 0.0);
    EXPECT_GT (longClick * longClick, shortClick * shortClick * 2.0);
}
