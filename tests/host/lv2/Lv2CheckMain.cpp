// Entry of the LV2 check: HOME points at a fresh temporary folder, so that the plug-in's
// settings stay out of the user's, as in the other host checks.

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
