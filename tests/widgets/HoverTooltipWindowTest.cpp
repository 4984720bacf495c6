// Tooltips are looked for only while the pointer is over their component: the tooltip
// window (whose timer asks the window system for the pointer eight times a second) is
// made when the pointer comes in, shows the tip of the widget under it, and is dropped
// when the pointer leaves. Real pointer moves on the test display.

#include "support/MessagePump.h"
#include "support/XErrors.h"
#include "support/XScreen.h"
#include "widgets/HoverTooltipWindow.h"

#include <gtest/gtest.h>

namespace
{
    /** Pumps until the condition holds (or a bound far beyond any normal delay). */
    bool eventually (const std::function<bool()>& condition)
    {
        return MessagePump::until (condition);
    }
}

TEST (HoverTooltipWindow, ExistsOnlyWhileThePointerIsOverItsComponent)
{
    ignoreXErrors();
    auto& screen = XScreen::get();
    if (! screen.isAvailable())
        GTEST_SKIP() << "no pointer on the test display";

    juce::LookAndFeel_V4 lookAndFeel;
    juce::Component window;
    juce::TextButton button ("B");
    button.setTooltip ("A tip");
    window.addAndMakeVisible (button);
    button.setBounds (20, 20, 100, 40);
    window.setBounds (0, 0, 300, 200);
    screen.moveTo ({ 600, 500 });
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    window.toFront (true);
    MessagePump::until ([&] { return window.getPeer()->isFocused(); });   // on the display

    HoverTooltipWindow tooltips (window, lookAndFeel);
    MessagePump::drain (2);
    EXPECT_EQ (tooltips.getWindow(), nullptr) << "nobody points at the window";

    // Over the window, then over the button: one tooltip window, which shows the tip.
    screen.moveTo (window.localPointToGlobal (juce::Point<int> (200, 150)));
    ASSERT_TRUE (eventually ([&] { return tooltips.getWindow() != nullptr; }));
    auto* first = tooltips.getWindow();
    screen.moveTo (button.localPointToGlobal (juce::Point<int> (50, 20)));
    EXPECT_TRUE (eventually ([&] { return first->isVisible() && first->getTipFor (button) == "A tip"; }));
    EXPECT_EQ (tooltips.getWindow(), first) << "moving between widgets keeps the window";

    // Away from the window: dropped, and made again on the way back.
    screen.moveTo ({ 600, 500 });
    EXPECT_TRUE (eventually ([&] { return tooltips.getWindow() == nullptr; }));
    screen.moveTo (window.localPointToGlobal (juce::Point<int> (250, 20)));
    EXPECT_TRUE (eventually ([&] { return tooltips.getWindow() != nullptr; }));

    screen.moveTo ({ 600, 500 });
    MessagePump::drain (2);
    window.removeFromDesktop();
}
