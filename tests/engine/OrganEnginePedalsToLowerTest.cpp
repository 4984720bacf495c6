#include "engine/tonewheel/OrganEngine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
float peakAfter (OrganEngine& e, int skip, int n)
{
    float peak = 0.0f;
    for (int i = 0; i < skip + n; ++i)
    {
        const float s = std::abs (e.renderSample());
        if (i >= skip)
            peak = std::max (peak, s);
    }
    return peak;
}
} // namespace

TEST (OrganEnginePedalsToLower, ARepeatedOffKeepsPedalNotesPlayedAfterIt)
{
    OrganEngine e (44100.0f);
    e.setPedalDrawbar16 (0.8f);
    e.setPedalsToLower (0);   // as every parameter push does
    e.noteOn (3, 40);         // a pedal note in the same block, before the next sample
    EXPECT_GT (peakAfter (e, 8000, 8000), 0.01f);
}

TEST (OrganEnginePedalsToLower, LeavingTheCouplingReleasesThePedals)
{
    OrganEngine e (44100.0f);
    e.setPedalDrawbar16 (0.8f);
    e.setPedalsToLower (2);
    peakAfter (e, 10, 0);
    e.noteOn (2, 40);   // a lower-manual key plays the pedals
    EXPECT_GT (peakAfter (e, 8000, 4000), 0.01f);

    e.setPedalsToLower (0);
    EXPECT_LT (peakAfter (e, 30000, 4000), 0.001f);
}

TEST (OrganEnginePedalsToLower, CouplingWhileAPedalIsHeldLeavesNothingSounding)
{
    // Into either coupled mode with a pedal held on the pedal board, with and without
    // the pedal board's sustain: its note-off can no longer reach it, so nothing may
    // keep sounding once the pedal is let go.
    struct Case { int mode; bool sustain; };
    for (const Case c : { Case { 1, false }, Case { 2, false }, Case { 1, true }, Case { 2, true } })
    {
        OrganEngine e (44100.0f);
        e.setPedalDrawbar16 (0.8f);
        e.setPedalDrawbar8 (0.8f);
        if (c.sustain)
            e.setSustain (3, true);
        e.noteOn (3, 40);
        ASSERT_GT (peakAfter (e, 8000, 4000), 0.01f) << c.mode;

        e.setPedalsToLower (c.mode);
        peakAfter (e, 10, 0);
        e.noteOff (3, 40, 64);
        if (c.sustain)
            e.setSustain (3, false);
        EXPECT_LT (peakAfter (e, 30000, 4000), 0.001f) << "mode " << c.mode << (c.sustain ? " with sustain" : "");
    }
}
