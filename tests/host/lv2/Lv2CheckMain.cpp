// Entry of the LV2 check: HOME points at a fresh temporary folder, so that the plug-in's
// settings stay out of the user's, as in the other host checks. With --headless-render
// it is the host of HeadlessRender.h instead.

#include "host/lv2/HeadlessRender.h"
#include "support/ScopedTestHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstring>

int main (int argc, char** argv)
{
    ScopedTestHome home;

    // A host that renders and never asks for an editor, as a child of one of the checks:
    // without the framework's set-up, as such a host has none.
    if (argc > 1 && std::strcmp (argv[1], "--headless-render") == 0)
        return HeadlessRender::runChild (argc, argv);

    ::testing::InitGoogleTest (&argc, argv);

    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
