// Test entry for the shared code: the framework is initialised once, and HOME points at
// a fresh temporary folder so that no test touches the real settings folder.

#include "support/DeathNote.h"
#include "support/ScopedTestHome.h"
#include "support/XAtoms.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ScopedTestHome home;
    internWindowManagerAtoms();
    ::testing::InitGoogleTest (&argc, argv);
    DeathNote::install();

    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
