// X/Y pad, image slide selector, roller box and the keyboard with overlays.

#include "support/MessagePump.h"
#include "support/XErrors.h"
#include "widgets/MidiKeyboardWithOverlays.h"
#include "widgets/QvoImageSlideSelector.h"
#include "widgets/QvoPadXY.h"
#include "widgets/QvoRollerBox.h"

#include "support/TestOutput.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{
// Builds a synthetic mouse event on c at pos, with pressure 1 and c as both source and event
// component. Event time and mouse-down time are both the current time. A negative x in downPos
// means "not given", so the down point is then pos itself; a down point left of the component
// cannot be passed.
juce::MouseEvent eventAt (juce::Component& c, juce::Point<int> pos, juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                          int clicks = 1, bool dragged = false, juce::Point<int> downPos = { -1, -1 })
{
    const auto p = pos.toFloat();
    const auto down = downPos.x < 0 ? p : downPos.toFloat();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, down, now, clicks, dragged);
}



// Returns an ARGB image of w by h that is cleared and then filled with the single colour c, used
// for the pad's background and knob.
juce::Image solid (int w, int h, juce::Colour c)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics (image).fillAll (c);
    return image;
}

// Snapshots the component's whole local area and writes it as a PNG under the "widgets" output
// group, so the drawing can be inspected by eye.
void save (juce::Component& c, const char* name)
{
    auto image = c.createComponentSnapshot (c.getLocalBounds());
    TestOutput::writePng (image, "widgets", name);
}
}

// The expected knob positions fit a knob x and y range of 10 to 170 on this 200-pixel pad, with
// value = (knob - 10) / 160. For example, the mouse at x 100 puts the knob at 90, which is half
// the knob's 20-pixel width to the left, and (90 - 10) / 160 gives 0.5.
TEST (ListsPadXY, PointerClampsTheKnobAndReportsValues)
{
    QvoPadXY pad (solid (200, 200, juce::Colours::darkgrey), solid (20, 20, juce::Colours::orange), 10, 10);
    pad.setSize (200, 200);

    std::vector<std::pair<float, float>> reported;
    pad.onChange = [&] (float x, float y) { reported.emplace_back (x, y); };
    int buttons = 0;
    pad.onMouseButton = [&] (const juce::MouseEvent&) { ++buttons; };

    struct Case { juce::Point<int> mouse, knob; float x, y; };

    // The last case lies outside the pad on both axes and must clamp to the low x limit (10, value
    // 0) and the high y limit (170, value 1).
    const Case cases[] = {
        { { 0, 0 }, { 10, 10 }, 0.0f, 0.0f },
        { { 200, 200 }, { 170, 170 }, 1.0f, 1.0f },
        { { 100, 20 }, { 90, 10 }, 0.5f, 0.0f },
        { { 20, 100 }, { 10, 90 }, 0.0f, 0.5f },
        { { -50, 500 }, { 10, 170 }, 0.0f, 1.0f },
    };

    for (auto& c : cases)
    {
        // Cleared on each pass so that the size check proves each mouseDown reports exactly one
        // pair.
        reported.clear();
        pad.mouseDown (eventAt (pad, c.mouse));
        EXPECT_EQ (pad.getKnobPosition(), c.knob) << c.mouse.toString();
        ASSERT_EQ (reported.size(), 1u);
        EXPECT_FLOAT_EQ (reported[0].first, c.x) << c.mouse.toString();
        EXPECT_FLOAT_EQ (reported[0].second, c.y) << c.mouse.toString();
    }

    // Only a release counts as a button event: the drag must leave the counter alone and the
    // mouseUp must raise it by one.
    const int before = buttons;
    pad.mouseDrag (eventAt (pad, { 50, 50 }));
    EXPECT_EQ (buttons, before) << "a drag is no button event";
    pad.mouseUp (eventAt (pad, { 50, 50 }));
    EXPECT_EQ (buttons, before + 1);

    // Values from the owner place the knob without a callback, also beyond the drag limit.
    reported.clear();
    // Values map straight to positions without clamping: 10 + 0.5 × 160 = 90 and 10 + 0.25 × 160 =
    // 50, while 2.0 gives 10 + 320 = 330, beyond the 170 that a pointer can reach.
    pad.setValues (0.5f, 0.25f);
    EXPECT_EQ (pad.getKnobPosition(), juce::Point<int> (90, 50));
    pad.setValues (2.0f, 2.0f);
    EXPECT_EQ (pad.getKnobPosition(), juce::Point<int> (330, 330));
    EXPECT_TRUE (reported.empty());

    // Huge values stay far off, never overflow back into the pad.
    pad.setValues (3.0e38f, -3.0e38f);
    EXPECT_GT (pad.getKnobPosition().x, 200);
    EXPECT_LT (pad.getKnobPosition().y, 0);

    // Puts the knob at an inside position so the saved picture shows it over the background.
    pad.setValues (0.3f, 0.7f);
    save (pad, "zw6-lists-pad.png");
}

// Each size leaves the knob no room or negative room to travel, and the background is an empty
// image. A value derived by dividing by that travel must still come out finite.
TEST (ListsPadXY, APadWithoutRoomReportsTheMinimum)
{
    for (auto size : { juce::Point<int> (0, 0), juce::Point<int> (40, 40), juce::Point<int> (50, 30) })
    {
        QvoPadXY pad ({}, solid (20, 20, juce::Colours::orange), 10, 10);
        pad.setSize (size.x, size.y);
        float x = -1.0f, y = -1.0f;
        pad.onChange = [&] (float nx, float ny) { x = nx; y = ny; };
        pad.mouseDown (eventAt (pad, { 5, 5 }));
        EXPECT_TRUE (std::isfinite (x) && std::isfinite (y)) << size.toString();
    }

    QvoPadXY pad ({}, solid (20, 20, juce::Colours::orange), 10, 10);
    pad.setSize (40, 40); // travel (40 - 10 - 20) - 10 = 0
    float x = -1.0f;
    pad.onChange = [&] (float nx, float) { x = nx; };
    // With zero travel the pad must report the minimum value 0 rather than a division result.
    pad.mouseDown (eventAt (pad, { 30, 30 }));
    EXPECT_EQ (x, 0.0f);
}

namespace
{
// Holds a slide selector over a strip of coloured 100-by-50 slides and records its two callbacks.
// strip is declared before selector, so it is constructed first, which the selector's initialiser
// depends on.
struct Selector
{
    // The comma expression in the selector's initialiser paints the strip before passing it, so
    // the selector is built from the finished slides.
    Selector (int slides = 5)
        : strip (juce::Image::ARGB, 100 * slides, 50, true),
          selector ((fillStrip (strip, slides), strip), slides)
    {
        // changed receives the indices reported as slide changes, and clicked receives the indices
        // reported as clicks on the slide itself.
        selector.onSlideChanged = [this] (int i) { changed.add (i); };
        selector.onSlideClicked = [this] (int i) { clicked.add (i); };
    }

    static void fillStrip (juce::Image& image, int slides)
    {
        juce::Graphics g (image);
        for (int i = 0; i < slides; ++i)
        {
            // Spreading the hue by i / slides gives each slide its own colour, so a snapshot shows
            // which slide is in view.
            g.setColour (juce::Colour::fromHSV ((float) i / (float) slides, 0.7f, 0.9f, 1.0f));
            g.fillRect (i * 100, 0, 100, 50);
        }
    }

    // Sends a press and then a release at height 25, the middle of the 50-pixel strip. The release
    // carries no buttons, as a real release does, and both events carry the same click count.
    void click (int x, int clicks = 1)
    {
        selector.mouseDown (eventAt (selector, { x, 25 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), clicks));
        selector.mouseUp (eventAt (selector, { x, 25 }, {}, clicks));
    }

    juce::Image strip;
    QvoImageSlideSelector selector;
    juce::Array<int> changed, clicked;
};
}

// The selector takes the size of one slide, so x 5 and x 10 fall in the left arrow zone and x 90
// in the right one. The expected results show the rules: a single click steps one slide and
// reports it, a double click jumps to the first or last slide without a report, and where no arrow
// applies the press counts as a click on the slide.
TEST (ListsSlideSelector, ArrowZonesStepAndDoubleClicksJump)
{
    Selector s;
    EXPECT_EQ (s.selector.getWidth(), 100);
    EXPECT_EQ (s.selector.getHeight(), 50);
    EXPECT_EQ (s.selector.getSlideWidth(), 100);

    s.click (5);
    EXPECT_EQ (s.selector.getCurrentIndex(), 0);
    EXPECT_EQ (s.clicked, juce::Array<int> (0)) << "at slide 0 the left zone is the slide";

    s.click (90);
    EXPECT_EQ (s.selector.getCurrentIndex(), 1);
    EXPECT_EQ (s.changed, juce::Array<int> (1));
    // The target scroll is the index times the slide width: 1 × 100.
    EXPECT_EQ (s.selector.getTargetScrollX(), 100);
    EXPECT_TRUE (s.selector.isSnapPending());

    s.changed.clear();
    // Passing 2 makes this press and release a double click, which jumps to the last slide, index
    // 4 (target 4 × 100 = 400).
    s.click (90, 2);
    EXPECT_EQ (s.selector.getCurrentIndex(), 4);
    EXPECT_EQ (s.selector.getTargetScrollX(), 400);
    EXPECT_TRUE (s.changed.isEmpty());

    s.click (90);
    EXPECT_EQ (s.selector.getCurrentIndex(), 4) << "no right zone on the last slide";
    EXPECT_EQ (s.clicked.size(), 2);

    s.click (10);
    EXPECT_EQ (s.selector.getCurrentIndex(), 3);
    s.click (10, 2);
    EXPECT_EQ (s.selector.getCurrentIndex(), 0);
    // Only the single step left to 3 was reported; the double-click jump to 0 added nothing.
    EXPECT_EQ (s.changed, juce::Array<int> (3));

    // The snap moves the strip to the current slide.
    const auto snapped = [&] { return ! s.selector.isSnapPending() && ! s.selector.isAnimating(); };
    s.selector.snapNow();
    EXPECT_TRUE (MessagePump::until (snapped));
    EXPECT_EQ (s.selector.getContent().getX(), 0);
    // A move requested by the owner, snapped at once, must put the strip at minus two slide
    // widths.
    s.selector.showSlide (2);
    s.selector.snapNow();
    EXPECT_TRUE (MessagePump::until (snapped));
    EXPECT_EQ (s.selector.getContent().getX(), -200);
    EXPECT_EQ (s.selector.getViewPositionX(), 200);
    EXPECT_EQ (s.changed, juce::Array<int> (3)) << "the owner's move calls nothing";

    // Arrow colour set just before the snapshot so the saved picture shows the arrows.
    s.selector.setArrowColour (juce::Colours::white);
    save (s.selector, "zw6-lists-slides.png");
}

TEST (ListsSlideSelector, AScrollBetweenSlidesSnapsToTheNearerOne)
{
    Selector s;
    // A drag marks the next scroll as the user's own, which makes the position change below report
    // a slide.
    s.selector.mouseDrag (eventAt (s.selector, { 50, 25 }));
    ASSERT_TRUE (s.selector.isUserScroll());

    // 170 is 1.7 slide widths, nearer to slide 2 than to slide 1, so index 2 is chosen and
    // reported once.
    s.selector.setViewPosition (170, 0);
    EXPECT_EQ (s.selector.getCurrentIndex(), 2);
    EXPECT_EQ (s.changed, juce::Array<int> (2));
    EXPECT_FALSE (s.selector.isUserScroll()) << "reported once";

    // The snap then moves the view to exactly 2 × 100 without a second report.
    EXPECT_TRUE (MessagePump::until ([&] { return ! s.selector.isSnapPending() && ! s.selector.isAnimating(); }));
    EXPECT_EQ (s.selector.getViewPositionX(), 200);
    EXPECT_EQ (s.changed, juce::Array<int> (2));
}

TEST (ListsSlideSelector, AStripNarrowerThanItsSlidesDividesByNothing)
{
    // Three pixels split into five slides gives an integer slide width of 0, which any index
    // computation must not divide by.
    juce::Image strip (juce::Image::ARGB, 3, 10, true);
    QvoImageSlideSelector selector (strip, 5);
    EXPECT_EQ (selector.getSlideWidth(), 0);
    selector.visibleAreaChanged ({ 2, 0, 0, 10 });
    EXPECT_EQ (selector.getCurrentIndex(), 0);

    // An empty image with zero slides still yields one slide.
    QvoImageSlideSelector none ({}, 0);
    EXPECT_EQ (none.getNumSlides(), 1);
}

// The expected ids show the selection starting at the first item: each click steps to the next
// item and wraps after the last, while a move of 3 pixels or more is treated as a drag and changes
// nothing.
TEST (ListsRollerBox, ClicksStepAndWrap)
{
    QvoRollerBox roller;
    roller.setSize (160, 30);
    roller.addItem ("Slow", 1, 0.0);
    roller.addItem ("Fast", 2, 1.0);
    roller.addItem ("Stop", 3, 0.5);

    juce::Array<int> ids;
    roller.onChange = [&] (int id) { ids.add (id); };

    auto click = [&] (int moveBy)
    {
        // The mouseDrag is sent only for a nonzero move and is flagged as dragged with the down
        // point at (50, 15). The release carries the same flag and down point, so the roller can
        // measure the distance moved.
        roller.mouseDown (eventAt (roller, { 50, 15 }));
        if (moveBy != 0)
            roller.mouseDrag (eventAt (roller, { 50 + moveBy, 15 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1, true, { 50, 15 }));
        roller.mouseUp (eventAt (roller, { 50 + moveBy, 15 }, {}, 1, moveBy != 0, { 50, 15 }));
    };

    click (0);
    click (2);
    EXPECT_EQ (ids, juce::Array<int> (2, 3)) << "2 pixels are within the tolerance";
    click (0);
    EXPECT_EQ (ids.getLast(), 1) << "wraps from the last item to the first";
    click (3);
    EXPECT_EQ (ids.size(), 3) << "a 3-pixel move is a drag";
    EXPECT_EQ (roller.getSelectedIndex(), 0);

    // This adds a second item with ID 2 at index 3; the selection by ID must pick this later item.
    roller.addItem ("Fast again", 2, 1.0);
    roller.setSelectedId (2);
    EXPECT_EQ (roller.getSelectedIndex(), 3) << "the later item with a shared ID";
    // An unknown ID must leave the selection as it was.
    roller.setSelectedId (99);
    EXPECT_EQ (roller.getSelectedIndex(), 3);
    EXPECT_EQ (ids.size(), 3) << "setting the selection calls nothing";

    roller.setSelectedIndex (1);
    EXPECT_EQ (roller.getSelectedId(), 2);
    // There are four items (indices 0 to 3), so index 4 is out of range and must be ignored.
    roller.setSelectedIndex (4);
    EXPECT_EQ (roller.getSelectedIndex(), 1);

    // Clicking a roller with no items must select nothing, and the selected ID reads 0.
    QvoRollerBox empty;
    empty.mouseDown (eventAt (empty, { 1, 1 }));
    empty.mouseUp (eventAt (empty, { 1, 1 }));
    EXPECT_EQ (empty.getSelectedId(), 0);

    // Colours are set just before the snapshot so the saved picture shows them.
    roller.setSelectedId (1);
    roller.setBackgroundColour (juce::Colour (0xFF202830));
    roller.setTextColour (juce::Colour (0xFFE0C060));
    save (roller, "zw6-lists-roller.png");
}

TEST (ListsKeyboard, RightButtonPlaysAndReleasesNothing)
{
    juce::MidiKeyboardState state;
    // The keyboard gets a real window and the range 48 to 72 before any key position is asked for.
    MidiKeyboardWithOverlays keyboard (state, juce::MidiKeyboardComponent::horizontalKeyboard);
    keyboard.setSize (400, 80);
    // The framework finds keys only where the keyboard really is on screen.
    ignoreXErrors();
    keyboard.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    keyboard.setVisible (true);
    keyboard.setAvailableRange (48, 72);

    const int note = 60;
    // The point is the centre of note 60's key at y 70, near the bottom of the 80-pixel keyboard.
    const auto key = keyboard.getRectangleForKey (note).getCentre().toInt().withY (70);
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

    // Stops early if that point does not hit note 60. The message prints the layout values needed
    // to see why.
    ASSERT_EQ (keyboard.getNoteAndVelocityAtPosition (key.toFloat()).note, note) << key.toString() << " rect " << keyboard.getRectangleForKey (note).toString() << " total " << keyboard.getTotalKeyboardWidth() << " lowest " << keyboard.getLowestVisibleKey();
    // The mask 0xffff covers all 16 MIDI channels, so these checks see the note on any channel. A
    // right press must not start the note; a left press must.
    keyboard.mouseDown (eventAt (keyboard, key, right));
    EXPECT_FALSE (state.isNoteOnForChannels (0xffff, note));

    keyboard.mouseDown (eventAt (keyboard, key, left));
    EXPECT_TRUE (state.isNoteOnForChannels (0xffff, note));

    // While the left button still holds the note, a right release must leave it on; only the left
    // release ends it.
    keyboard.mouseUp (eventAt (keyboard, key, right));
    EXPECT_TRUE (state.isNoteOnForChannels (0xffff, note)) << "a right release releases nothing";

    keyboard.mouseUp (eventAt (keyboard, key, left));
    EXPECT_FALSE (state.isNoteOnForChannels (0xffff, note));

    // Pressed keys are drawn: one white and one black key down.
    state.noteOn (1, 61, 1.0f);
    // Notes 61 and 64 are held in the state directly, and the overlay colour is set. Draining
    // twice lets the posted repaint run before the snapshot is taken.
    state.noteOn (1, 64, 1.0f);
    keyboard.setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, juce::Colour (0xA0FF8000));
    MessagePump::drain (2);
    auto image = keyboard.createComponentSnapshot (keyboard.getLocalBounds());
    TestOutput::writePng (image, "widgets", "zw6-lists-keyboard.png");

    // The white key's border stays the plain white-note colour; inside, the gradient darkens its top.
    const auto white = keyboard.findColour (juce::MidiKeyboardComponent::whiteNoteColourId);
    // Note 62 lies between the two pressed keys and is itself not pressed. Its pixel one right of
    // its left edge is the border, and its centre pixel is the inside; both are read at y 70.
    const auto c = keyboard.getRectangleForKey (62);
    const auto border = image.getPixelAt ((int) c.getX() + 1, 70);
    const auto inner = image.getPixelAt ((int) c.getCentreX(), 70);
    EXPECT_EQ (border.getARGB(), white.getARGB());
    EXPECT_LT (inner.getBrightness(), white.getBrightness());

    // Takes the window off the desktop before the keyboard is destroyed.
    keyboard.removeFromDesktop();
}
