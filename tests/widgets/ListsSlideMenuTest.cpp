// The slide menu: item layout, results, closing, keys, the cover and the order of events.

#include "widgets/QvoSlideMenu.h"

#include "support/MessagePump.h"
#include "support/TestOutput.h"

#include <gtest/gtest.h>

namespace
{
// Builds a synthetic event with no buttons, one click and no drag, at pos on c (default (5, 5)),
// with c as both source and event component and the down point equal to pos.
juce::MouseEvent eventOn (juce::Component& c, juce::Point<int> pos = { 5, 5 })
{
    const auto p = pos.toFloat();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, p, now, 1, false);
}

// A 640-by-480 white surface with a red square, carrying a menu that starts hidden, since
// addChildComponent does not show it. The short animation time keeps the waits brief. The four
// items give one positive ID, a separator with ID 0, ID -1 and another negative ID; every item
// result the menu reports is collected in results.
struct Surface : juce::Component
{
    explicit Surface (bool blur) : menu (640, 480, "Main menu", blur)
    {
        setSize (640, 480);
        addChildComponent (menu);
        menu.setColour (juce::Colour (0xFF34495E));
        menu.setAnimationTime (60);
        menu.setPanelSize (220, 480);
        menu.addItem ("Open", 7, "Ctrl + O");
        menu.addItem ("-", 0, {});
        menu.addItem ("Save as", -1, {});
        menu.addItem ("Nothing", -5, {});
        menu.onItemSelected = [this] (int r) { results.add (r); };
    }

    // The red square spans (300, 100) to (500, 300). The blur check samples inside it at (400,
    // 200) and on its left edge at (300, 200), and the dimming check samples white at (600, 400).
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::white);
        g.setColour (juce::Colours::red);
        g.fillRect (300, 100, 200, 200);
    }

    /** Opens the menu and waits until the panel has slid in and the cover faded in. */
    void openAndSettle()
    {
        menu.showMenu();
        // Both conditions are needed: the animation may be over before the panel's bounds have
        // reached their shown place, or the bounds may match while the cover is still fading.
        MessagePump::until ([this] { return ! menu.isAnimating() && menu.getPanel().getBounds() == menu.getShownPanelBounds(); });
    }

    /** Waits until the panel has slid out and the menu has taken itself away (and
        reported the choice, when there is one). */
    void waitUntilClosed()
    {
        MessagePump::until ([this] { return ! menu.isVisible(); });
    }

    QvoSlideMenu menu;
    juce::Array<int> results;
};
}

// The expected spacings fit height × percent / 100, truncated, kept at or above 0 and at or below
// half the height. For example, 40 at 80% gives 32, held to 20; 33 at 10% gives 3.3, so 3; and a
// negative percent gives 0.
TEST (ListsSlideMenu, ItemLayoutAndSpacing)
{
    QvoSlideMenu menu (300, 200, "T", false);
    struct Case { int height, percent, spacing; };

    for (auto c : { Case { 40, 80, 20 }, Case { 40, 25, 10 }, Case { 30, -10, 0 }, Case { 33, 10, 3 } })
    {
        menu.setItemLayout (c.height, c.percent);
        EXPECT_EQ (menu.getItemSpacing(), c.spacing) << c.height << " " << c.percent;
        EXPECT_EQ (menu.getPanel().itemHeight, c.height);
    }

    Surface s (false);
    // With height 40 and spacing 10, items are 50 pixels apart: item 0 at y 60 and item 2 at y
    // 160. Items start 12 pixels in, so their width is 220 - 12 = 208.
    s.menu.setItemLayout (40, 25);
    s.menu.showMenu();
    EXPECT_EQ (s.menu.getItem (0)->getBounds(), juce::Rectangle<int> (12, 60, 208, 40));
    EXPECT_EQ (s.menu.getItem (2)->getBounds(), juce::Rectangle<int> (12, 160, 208, 40));
    EXPECT_FLOAT_EQ (s.menu.getItem (0)->getFont().getHeight(), 34.0f);
    // The separator, added with ID 0, gets the component ID "-2", while the first item carries its
    // own ID 7 as its component ID.
    EXPECT_EQ (s.menu.getItem (1)->getComponentID(), "-2");
    EXPECT_EQ (s.menu.getItem (0)->getComponentID(), "7");
}

TEST (ListsSlideMenu, ResultsAreReportedAfterThePanelHasSlidOut)
{
    struct Case { int item; juce::Array<int> expected; };

    const Case cases[] = {
        { 0, { 7 } },   // its ID
        { 2, { 2 } },   // ID -1: its position, the separator counted
        { 3, {} },      // another negative ID: closed without a choice
        { 1, {} },      // the separator
    };

    for (auto& c : cases)
    {
        Surface s (false);
        s.openAndSettle();
        ASSERT_TRUE (s.menu.isVisible());
        EXPECT_EQ (s.menu.getPanel().getBounds(), s.menu.getShownPanelBounds());
        // -1 is the result while nothing has been chosen.
        EXPECT_EQ (s.menu.getResult(), -1);

        auto* item = s.menu.getItem (c.item);
        // The release is sent to the menu itself, with the item as the event's component; the menu
        // works out the hit item from that.
        s.menu.mouseUp (eventOn (*item));
        // Right after the release, nothing has been reported yet and the menu is still showing.
        EXPECT_TRUE (s.results.isEmpty()) << "nothing before the panel has gone";
        EXPECT_TRUE (s.menu.isVisible());

        s.waitUntilClosed();
        EXPECT_EQ (s.results, c.expected) << c.item;
        EXPECT_FALSE (s.menu.isVisible());
        // Once closed, the panel rests at its hidden bounds, ready to slide in again.
        EXPECT_EQ (s.menu.getPanel().getBounds(), s.menu.getHiddenPanelBounds());
    }
}

TEST (ListsSlideMenu, ClicksBesideTheItemsCloseWithoutAChoice)
{
    for (int target = 0; target < 2; ++target)
    {
        Surface s (false);
        s.openAndSettle();
        // The first pass releases on the cover and the second on the panel at (20, 10), above the
        // first item at y 60. Both must close without a result.
        juce::Component& where = target == 0 ? static_cast<juce::Component&> (s.menu.getCover())
                                             : static_cast<juce::Component&> (s.menu.getPanel());
        s.menu.mouseUp (eventOn (where, { 20, 10 }));
        EXPECT_FALSE (s.menu.getCover().isVisible()) << "the cover goes at once";
        s.waitUntilClosed();
        EXPECT_FALSE (s.menu.isVisible());
        EXPECT_TRUE (s.results.isEmpty());
    }
}

TEST (ListsSlideMenu, EscapeClosesAndEveryKeyIsTaken)
{
    Surface s (false);
    s.openAndSettle();
    // Both a plain letter and Escape with Ctrl must be consumed, and neither may start closing.
    EXPECT_TRUE (s.menu.keyPressed (juce::KeyPress ('x'), &s.menu));
    EXPECT_TRUE (s.menu.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0), &s.menu));
    // Had either key started closing, the panel would be sliding now, and the animator's
    // report of its end would take the menu away: wait for both before looking.
    MessagePump::until ([&] { return ! s.menu.isAnimating(); });
    MessagePump::drain();
    EXPECT_TRUE (s.menu.isVisible());
    EXPECT_EQ (s.menu.getResult(), -1);

    // Only Escape without modifiers closes, and it closes with no result.
    EXPECT_TRUE (s.menu.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), &s.menu));
    s.waitUntilClosed();
    EXPECT_FALSE (s.menu.isVisible());
    EXPECT_TRUE (s.results.isEmpty());
}

TEST (ListsSlideMenu, CoverDimsOrShowsABlurredDarkenedPicture)
{
    {
        Surface s (false);
        s.openAndSettle();
        EXPECT_FALSE (s.menu.getCover().isBlurred());
        auto image = s.createComponentSnapshot (s.getLocalBounds());
        // 0xA0000000 over white.
        EXPECT_NEAR (image.getPixelAt (600, 400).getRed(), 95, 2);
    }
    {
        Surface s (true);
        s.openAndSettle();
        auto& cover = s.menu.getCover();
        ASSERT_TRUE (cover.isBlurred());
        ASSERT_TRUE (cover.getSnapshot().isValid());
        // The blurred picture covers the whole surface.
        EXPECT_EQ (cover.getSnapshot().getBounds(), s.getLocalBounds());

        const auto inside = cover.getSnapshot().getPixelAt (400, 200);
        // Inside the square green stays 0. At the square's left edge, blurring mixes in white from
        // outside, which darkened would have green 102, so the edge's green lies strictly between
        // 0 and 102.
        EXPECT_NEAR (inside.getRed(), 102, 2) << "red 255 darkened by 0.4";
        EXPECT_EQ (inside.getGreen(), 0);
        const auto edge = cover.getSnapshot().getPixelAt (300, 200);
        EXPECT_GT (edge.getGreen(), 0) << "blurred across the edge";
        EXPECT_LT (edge.getGreen(), 102);

        // Hovering over item 0 lightens its background to the menu colour brightened by 0.4. Item
        // 2, not hovered, keeps a fully transparent background.
        s.menu.mouseMove (eventOn (*s.menu.getItem (0)));
        EXPECT_EQ (s.menu.getItem (0)->findColour (juce::Label::backgroundColourId),
                   juce::Colour (0xFF34495E).brighter (0.4f));
        EXPECT_EQ (s.menu.getItem (2)->findColour (juce::Label::backgroundColourId), juce::Colour (0x00FFFFFF));

        auto image = s.createComponentSnapshot (s.getLocalBounds());
        TestOutput::writePng (image, "widgets", "zw6-lists-slidemenu.png");
    }
}
