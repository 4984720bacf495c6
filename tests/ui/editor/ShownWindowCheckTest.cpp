// The refresh's test for a window on screen asks the window system rarely while the
// window shows, at every check while it is minimised, and never for a hidden component.

#include "support/XErrors.h"
#include "ui/editor/ShownWindowCheck.h"

#include <gtest/gtest.h>

TEST (ShownWindowCheck, AsksTheWindowSystemRarelyWhileShownAndAtEveryCheckWhileMinimised)
{
    ignoreXErrors();
    juce::Component window, content;
    window.setSize (200, 100);
    window.addAndMakeVisible (content);
    content.setBounds (window.getLocalBounds());

    ShownWindowCheck check;
    int asks = 0;
    bool minimised = false;
    check.askMinimised = [&] (juce::ComponentPeer&) { ++asks; return minimised; };

    // Not on the desktop: no window to ask about.
    EXPECT_FALSE (check.isShowing (content));
    EXPECT_EQ (asks, 0);

    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);

    // Shown: one ask for the first check, then one for every asksEvery checks.
    const int checks = 3 * ShownWindowCheck::asksEvery + 1;
    for (int i = 0; i < checks; ++i)
        EXPECT_TRUE (check.isShowing (content)) << i;
    EXPECT_EQ (asks, 4);

    // Minimised: noticed at most asksEvery checks later, then asked at every check, so
    // the restored window is noticed at the next one.
    minimised = true;
    int checksUntilNoticed = 0;
    while (check.isShowing (content) && checksUntilNoticed <= ShownWindowCheck::asksEvery)
        ++checksUntilNoticed;
    EXPECT_LE (checksUntilNoticed, ShownWindowCheck::asksEvery);
    asks = 0;
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE (check.isShowing (content));
    EXPECT_EQ (asks, 5);
    minimised = false;
    EXPECT_TRUE (check.isShowing (content));

    // Hidden, the content or its window: not showing, and nothing asked.
    asks = 0;
    content.setVisible (false);
    EXPECT_FALSE (check.isShowing (content));
    content.setVisible (true);
    window.setVisible (false);
    EXPECT_FALSE (check.isShowing (content));
    EXPECT_EQ (asks, 0);

    window.removeFromDesktop();
}

TEST (ShownWindowCheck, TheDefaultAskAgreesWithTheFramework)
{
    ignoreXErrors();
    juce::Component window;
    window.setSize (200, 100);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);

    ShownWindowCheck check;
    EXPECT_EQ (check.isShowing (window), window.isShowing());
    window.setVisible (false);
    EXPECT_EQ (check.isShowing (window), window.isShowing());
    window.removeFromDesktop();
}
