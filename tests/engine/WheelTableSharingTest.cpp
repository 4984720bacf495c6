// Engines of one process share the wheel waveforms and table sets they would compute
// alike: a later instance of the instrument starts without computing them again, and
// what one engine's retuning builds never reaches another's sound.

#include "engine/tonewheel/OrganEngine.h"
#include "tests/engine/OrganEngineTestHelpers.h"
#include "support/CountedInstructions.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

void playChord (OrganEngine& engine)
{
    for (int d = 0; d < OrganEngine::numDrawbars; ++d)
        engine.setUpperDrawbar (d, 0.8f);
    for (int note : { 48, 60, 64, 67, 84, 96 })
        engine.noteOn (OrganEngine::manualUpper, note);
    engine.noteOn (OrganEngine::manualPedal, 36);
    engine.setPedalDrawbar16 (0.7f);
}
} // namespace

TEST (WheelTableSharing, EnginesBuiltAlikeSoundAlikeAndARetuneReachesOnlyItsOwnEngine)
{
    // Three engines as three instances: made and tuned as the processor does.
    auto first = OrganEngine::create (44100.0f);
    first->setTuning (440.0f);
    auto second = OrganEngine::create (44100.0f);
    second->setTuning (440.0f);
    auto third = OrganEngine::create (44100.0f);
    third->setTuning (440.0f);

    for (auto* e : { first.get(), second.get(), third.get() })
        playChord (*e);

    const auto a = organtest::render (*first, 4096);
    EXPECT_TRUE (sameBits (a, organtest::render (*second, 4096)));
    EXPECT_TRUE (sameBits (a, organtest::render (*third, 4096)));

    // The third retunes, twice (new random offsets, then a tuning no other engine has);
    // the other two keep sounding alike, and the third now differs from them.
    third->setTuning (440.0f);
    third->setTuning (442.0f);
    const auto b = organtest::render (*first, 4096);
    EXPECT_TRUE (sameBits (b, organtest::render (*second, 4096)));
    EXPECT_FALSE (sameBits (b, organtest::render (*third, 4096)));
    EXPECT_FLOAT_EQ (third->getTuning(), 442.0f);
    EXPECT_FLOAT_EQ (first->getTuning(), 440.0f);

    // An engine made after the others are gone computes its tables again, alike.
    first.reset();
    second.reset();
    third.reset();
    auto fourth = OrganEngine::create (44100.0f);
    fourth->setTuning (440.0f);
    playChord (*fourth);
    EXPECT_TRUE (sameBits (a, organtest::render (*fourth, 4096)));
}

TEST (WheelTableSharing, ALaterEngineComputesNoWheelTablesAgain)
{
    // The first engine (made before any counted reading) computes the waveforms; every
    // later one, made while it lives, only draws its offsets and finds its table sets.
    // Computing them took some 170 million instructions at 44.1 kHz.
    const auto folder = juce::File::createTempFile ("engines");
    ASSERT_TRUE (folder.createDirectory());
    const juce::ScopeGuard removeFolder { [folder] { folder.deleteRecursively(); } };
    std::vector<juce::File> names;
    for (const char* name : { "second", "third" })
    {
        names.push_back (folder.getChildFile (name));
        ASSERT_TRUE (names.back().replaceWithText (name));
    }

    std::vector<CountedInstructions::Reading> readings;
    ASSERT_TRUE (CountedInstructions::count ("engine", names, readings));
    for (const auto& r : readings)
    {
        EXPECT_EQ (r.read, 91) << "every wheel has a table";
        EXPECT_LT (r.instructions, 20'000'000u);
    }
}
