// Entry of the thread tests under ThreadSanitizer (the MIDI tools' and the processor's):
// the framework is initialised once and HOME points at a fresh temporary folder, as for
// zw6_tests.

#include "support/ScopedTestHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ScopedTestHome home;
    ::testing::InitGoogleTest (&argc, argv);

    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
