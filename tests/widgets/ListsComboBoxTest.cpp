// The custom combo box: popup direction and placement, marks, choosing, closing.

#include "support/XErrors.h"
#include "widgets/QvoCustomComboBox.h"

#include "support/FadesEnd.h"
#include "support/MessagePump.h"
#include "support/TestOutput.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{
juce::MouseEvent releaseOn (juce::Component& c, juce::Point<int> pos = { 5, 5 })
{
    const auto p = pos.toFloat();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, p, now, 1, false);
}

/** Until what was posted has been delivered, the list's slide, if one began, has ended
    and a timer that falls due after the end of any opening or closing begun so far has
    fired (timers fire in the order they fall due): had something started to close or
    open the list, its effect shows by then. */
void settle (int animationMs = 40)
{
    MessagePump::drain (2);
    MessagePump::untilFadesEnd();
    MessagePump::timerTicks (1, animationMs + 50);
    MessagePump::drain (2);
}

/** A box in a 1024 x 768 parent, with items 1..n ("Item 1" ...), 30 pixels each. */
struct ComboFixture
{
    ComboFixture (juce::Rectangle<int> boxBounds, int n = 10, bool menuMode = false)
        : box (40, true, menuMode)
    {
        // The list closes only while the box is on screen.
        ignoreXErrors();
        parent.setSize (1024, 768);
        parent.addAndMakeVisible (other);
        other.setBounds (0, 0, 50, 50);
        parent.addAndMakeVisible (box);
        box.setBounds (boxBounds);
        parent.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        parent.setVisible (true);

        for (int i = 1; i <= n; ++i)
            box.addItem ("Item " + juce::String (i), i);

        box.onChange = [this] { ++changes; };
    }

    ~ComboFixture() { parent.removeFromDesktop(); }

    /** Opens the list and waits until it has opened and its animation has ended. */
    void open()
    {
        box.showPopup();
        waitUntilOpen();
    }

    void waitUntilOpen()
    {
        MessagePump::until ([this] { return box.isPopupOpen() && ! isAnimating(); });
    }

    void waitUntilClosed()
    {
        MessagePump::until ([this] { return ! box.isPopupOpen() && ! isAnimating(); });
    }

    bool isAnimating() { return juce::Desktop::getInstance().getAnimator().isAnimating (&box.getListViewport()); }

    juce::Component parent, other;
    QvoCustomComboBox box;
    int changes = 0;
};
}

TEST (ListsComboBox, OpensBelowWhenThereIsRoomElseAbove)
{
    struct Case { juce::Rectangle<int> box; bool force; int width; juce::Rectangle<int> expected; bool above; };

    const Case cases[] = {
        { { 100, 100, 200, 30 }, false, 0, { 100, 130, 200, 300 }, false },
        { { 100, 700, 200, 30 }, false, 0, { 100, 400, 200, 300 }, true },
        { { 100, 700, 200, 30 }, true, 0, { 100, 730, 200, 38 }, false },
        { { 100, 200, 200, 30 }, false, 0, { 100, 230, 200, 538 }, false },
        { { 100, 600, 200, 30 }, false, 0, { 100, 0, 200, 600 }, true },
        { { 800, 100, 200, 30 }, false, 300, { 500, 130, 300, 300 }, false },
    };

    for (auto& c : cases)
    {
        ComboFixture f (c.box, c.box.getY() == 200 || c.box.getY() == 600 ? 30 : 10);
        f.box.setForceOpenBelow (c.force);
        f.box.setItemWidth (c.width);
        f.open();

        EXPECT_EQ (f.box.getFinalPopupBounds(), c.expected) << c.box.toString();
        EXPECT_EQ (f.box.opensAbove(), c.above) << c.box.toString();
        EXPECT_EQ (f.box.getListViewport().getParentComponent(), &f.parent);
        EXPECT_EQ (f.box.getListViewport().getBounds(), c.expected) << "after the animation";
        EXPECT_TRUE (f.box.isPopupOpen());
    }
}

TEST (ListsComboBox, MarksTheSelectedItemAndScrollsToIt)
{
    ComboFixture f ({ 100, 100, 200, 30 }, 20);

    f.box.setSelectedId (12);
    EXPECT_EQ (f.box.getText(), "Item 12");
    f.box.setText ("Empty Program");
    EXPECT_EQ (f.box.getText(), "Empty Program");
    EXPECT_EQ (f.box.getSelectedId(), 12);
    EXPECT_TRUE (f.box.getItem (11)->selected);

    f.open();
    EXPECT_EQ (f.box.getListContainer().markY, 30 * 12 - 15 - 5);
    EXPECT_EQ (f.box.getListViewport().getViewPositionY(), f.box.getListContainer().getHeight() - f.box.getListViewport().getHeight())
        << "scrolled as far towards item 12 as the list allows";

    f.box.hidePopup();
    f.waitUntilClosed();
    EXPECT_FALSE (f.box.isPopupOpen());
    EXPECT_EQ (f.box.getListViewport().getParentComponent(), nullptr);

    // An ID that no item has: the text stays, nothing is marked, the list opens at the top.
    f.box.setSelectedId (99);
    EXPECT_EQ (f.box.getText(), "Empty Program");
    f.open();
    EXPECT_EQ (f.box.getListContainer().markY, 0);
    EXPECT_EQ (f.box.getListViewport().getViewPositionY(), 0);
}

TEST (ListsComboBox, IdZeroAndMenuModeShowNoMark)
{
    {
        ComboFixture f ({ 100, 100, 200, 30 }, 0);
        f.box.addItem ("None", 0);
        f.box.addItem ("One", 1);
        f.box.setSelectedId (0);
        EXPECT_TRUE (f.box.getItem (0)->selected);
        f.open();
        EXPECT_EQ (f.box.getListContainer().markY, 0);
    }
    {
        ComboFixture f ({ 100, 100, 200, 30 }, 3, true);
        f.box.setSelectedId (2);
        f.open();
        EXPECT_EQ (f.box.getListContainer().markY, 0);

        juce::Image image (juce::Image::ARGB, 200, 30, true);
        juce::Graphics g (image);
        f.box.paint (g);
        for (int x = 0; x < 200; x += 7)
            ASSERT_EQ (image.getPixelAt (x, 15).getAlpha(), 0) << "a menu-mode box draws nothing";
    }
}

TEST (ListsComboBox, ChoosingAndClosing)
{
    ComboFixture f ({ 100, 100, 200, 30 }, 0);
    f.box.addItem ("First", 1);
    f.box.addItem ("-", 0);
    f.box.addItem ("Second", 2, juce::Colours::red);
    EXPECT_EQ (f.box.getItem (2)->findColour (juce::Label::textColourId), juce::Colours::red);
    EXPECT_EQ (f.box.getItemText (2), "Second");
    EXPECT_EQ (f.box.getItemText (3), "");
    EXPECT_EQ (f.box.getItemText (-1), "");

    // A release on the box opens it.
    f.box.mouseUp (releaseOn (f.box));
    f.waitUntilOpen();
    ASSERT_TRUE (f.box.isPopupOpen());

    // A separator neither chooses nor closes; the box ignores releases on the list.
    f.box.getItem (1)->mouseUp (releaseOn (*f.box.getItem (1)));
    f.box.mouseUp (releaseOn (*f.box.getItem (1)));
    settle();
    EXPECT_TRUE (f.box.isPopupOpen());
    EXPECT_EQ (f.changes, 0);

    // An item chooses, closes and reports once.
    f.box.getItem (2)->mouseUp (releaseOn (*f.box.getItem (2)));
    EXPECT_EQ (f.changes, 1);
    EXPECT_EQ (f.box.getSelectedId(), 2);
    EXPECT_EQ (f.box.getText(), "Second");
    f.waitUntilClosed();
    EXPECT_FALSE (f.box.isPopupOpen());

    // A release elsewhere in the parent closes without a choice.
    f.open();
    f.box.mouseUp (releaseOn (f.other));
    f.waitUntilClosed();
    EXPECT_FALSE (f.box.isPopupOpen());
    EXPECT_EQ (f.changes, 1);

    // Escape closes; with a modifier it does not. Every key is taken.
    f.open();
    EXPECT_TRUE (f.box.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0), &f.box));
    settle();
    EXPECT_TRUE (f.box.isPopupOpen());
    EXPECT_TRUE (f.box.keyPressed (juce::KeyPress ('a'), &f.box));
    EXPECT_TRUE (f.box.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), &f.box));
    f.waitUntilClosed();
    EXPECT_FALSE (f.box.isPopupOpen());
    EXPECT_EQ (f.changes, 1);

    f.box.clear();
    EXPECT_EQ (f.box.getNumItems(), 0);
    EXPECT_TRUE (f.box.getText().isEmpty());
}

TEST (ListsComboBox, ItemSizesAndFont)
{
    ComboFixture f ({ 100, 100, 200, 30 }, 4);
    f.box.setItemHeight (40);
    f.box.setItemHeight (0);
    f.box.setItemHeight (-5);
    f.open();
    EXPECT_EQ (f.box.getListContainer().getHeight(), 160) << "0 and negative heights are ignored";
    EXPECT_EQ (f.box.getItem (1)->getBounds(), juce::Rectangle<int> (20, 40, 180, 40));
    EXPECT_FLOAT_EQ (f.box.getItem (1)->getFont().getHeight(), 30.0f);

    f.box.setFont (juce::Font (22.0f));
    EXPECT_FLOAT_EQ (f.box.getItem (0)->getFont().getHeight(), 22.0f);
}

TEST (ListsComboBox, DelayedStepsOfADestroyedBoxDoNothing)
{
    juce::Component parent;
    parent.setSize (400, 400);
    parent.setVisible (true);

    {
        auto box = std::make_unique<QvoCustomComboBox> (60, true, false);
        parent.addAndMakeVisible (*box);
        box->setBounds (10, 10, 100, 30);
        box->addItem ("A", 1);
        box->showPopup();
        box->hidePopup();
    }

    EXPECT_EQ (parent.getNumChildComponents(), 0) << "the list leaves with its box";
    settle();
    EXPECT_EQ (parent.getNumChildComponents(), 0);
}

TEST (ListsComboBox, LooksLikeAList)
{
    ComboFixture f ({ 20, 20, 220, 30 }, 6);
    f.parent.setSize (260, 260);
    f.box.setColour (juce::Label::backgroundColourId, juce::Colour (0xFF303030));
    f.box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xFF202020));
    f.box.setColour (juce::ComboBox::textColourId, juce::Colour (0xFFE0E0E0));
    f.box.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xFF808080));
    f.box.addItem ("-", 0);
    f.box.addItem ("Last", 7);
    f.box.setSelectedId (3);
    f.open();

    auto image = f.parent.createComponentSnapshot (f.parent.getLocalBounds());
    TestOutput::writePng (image, "widgets", "zw6-lists-combo.png");
    EXPECT_EQ (image.getPixelAt (120, 21), juce::Colour (0xFF303030));
}

TEST (ListsComboBox, OnlyTheLastOpeningOrClosingFinishes)
{
    ComboFixture f ({ 100, 100, 200, 30 });
    const auto isOnScreen = [&f] { return f.box.getListViewport().getParentComponent() != nullptr; };

    // Closed twice, then opened again at once: the late close leaves the new list alone.
    f.open();
    f.box.hidePopup();
    f.waitUntilClosed();
    f.box.hidePopup();
    f.open();
    settle();
    EXPECT_TRUE (f.box.isPopupOpen());
    EXPECT_TRUE (isOnScreen()) << "a close of a list already closed took down the next one";

    // Closed while it is still opening: it closes, and stays closed.
    f.box.hidePopup();
    f.waitUntilClosed();
    f.box.showPopup();
    f.box.hidePopup();
    settle();
    EXPECT_FALSE (f.box.isPopupOpen());
    EXPECT_FALSE (isOnScreen());

    // Opened again while it is closing: it stays open.
    f.open();
    f.box.hidePopup();
    f.open();
    settle();
    EXPECT_TRUE (f.box.isPopupOpen());
    EXPECT_TRUE (isOnScreen());
}
