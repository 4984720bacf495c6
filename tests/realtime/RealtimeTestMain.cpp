// Entry of the real-time safety tests: a program of its own, because it replaces the
// process's allocator to count what the audio thread asks of it. HOME points at a fresh
// temporary folder so that the processor's settings stay out of the user's.

#include "support/DeathNote.h"
#include "support/ScopedTestHome.h"
#include "support/XAtoms.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ScopedTestHome home;
    internWindowManagerAtoms();   // some tests open the editor and the log window
    ::testing::InitGoogleTest (&argc, argv);
    DeathNote::install();

    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
