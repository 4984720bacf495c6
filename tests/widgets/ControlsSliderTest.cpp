// Knobs and sliders: strip arithmetic, frame choice, drag sensitivity and direction,
// double click, long press, right click and the drag-axis rule.

#include "tests/widgets/ControlsTestSupport.h"

#include "widgets/ImageStrip.h"
#include "widgets/ImgRotaryKnob.h"
#include "widgets/ImgVerticalSlider.h"
#include "widgets/QvoCustomKnob.h"
#include "widgets/QvoCustomSlider.h"

#include <gtest/gtest.h>

using ControlsTest::Gesture;

namespace
{
    // Tests the image-strip knobs and sliders and the vector knob and slider. It covers the frame
    // size a strip gives, which frame a value paints, how many pixels of mouse travel span the
    // range, and how gestures change the value. The gestures are double click, long press, right
    // click, and drags that may be handed to an enclosing viewport. Gesture from the test support
    // sends a down, drags and an up to one widget in order, and the pixel distances it moves are
    // what the drag sensitivity divides. Table cases use parameterised suites. Every TEST builds
    // its own widgets, so no state passes from one to the next.
    struct StripCase { int imageHeight, frames, expectedFrameHeight; };

    class ControlsStripArithmetic : public ::testing::TestWithParam<StripCase> {};

    TEST_P (ControlsStripArithmetic, FrameHeightIsWholeRowsOfTheStrip)
    {
        const auto c = GetParam();
        const juce::Image strip (juce::Image::ARGB, 10, c.imageHeight, true);
        EXPECT_EQ (ImageStrip::frameHeight (strip, c.frames), c.expectedFrameHeight);
    }

    // Frame height is the image height divided by the frame count in whole rows, with a count of 0
    // or less treated as one. For example, 256 / 5 = 51 leaves row 255 unused, and 3 / 5 = 0 gives
    // empty frames.
    INSTANTIATE_TEST_SUITE_P (ControlsTable, ControlsStripArithmetic, ::testing::Values (
        StripCase { 256, 5, 51 },     // the last row is never shown
        StripCase { 130 * 9, 9, 130 },
        StripCase { 50, 1, 50 },
        StripCase { 50, 0, 50 },      // no frame count counts as one frame
        StripCase { 50, -3, 50 },
        StripCase { 3, 5, 0 }));

    TEST (ControlsStrip, MissingImageHasNoFramesAndDrawsNothing)
    {
        const juce::Image none;
        // A null image has no size, so both strip sizes come out as 0 and no frame index fits.
        EXPECT_EQ (ImageStrip::frameHeight (none, 0), 0);
        EXPECT_EQ (ImageStrip::frameWidth (none), 0);
        EXPECT_FALSE (ImageStrip::hasFrame (none, 0, 16, 16));

        // Knobs, buttons and animations built on a missing strip with no frames still
        // paint without dividing by zero.
        ImgRotaryKnob knob (none, 0, false, false);
        knob.setSize (16, 16);
        EXPECT_EQ (ControlsTest::frameShownAt (knob), -1);
        // With no strip, the knob's frame size falls back to its own 16×16 bounds.
        EXPECT_EQ (knob.getFrameWidth(), 16);
        EXPECT_EQ (knob.getFrameHeight(), 16);
    }

    TEST (ControlsStrip, FrameOutsideTheStripIsNotDrawn)
    {
        const auto strip = ControlsTest::numberedStrip (4, 4, 3);
        // Three 4 px frames make a 12 px strip. Frame 2 covers rows 8..11, while frame 3 would
        // start at row 12, past the end.
        EXPECT_TRUE (ImageStrip::hasFrame (strip, 2, 4, 4));
        EXPECT_FALSE (ImageStrip::hasFrame (strip, 3, 4, 4));
        EXPECT_FALSE (ImageStrip::hasFrame (strip, -1, 4, 4));
    }

    struct KnobFrameCase { int frames; bool reversed; double value; int expected; };

    class ControlsKnobFrame : public ::testing::TestWithParam<KnobFrameCase> {};

    TEST_P (ControlsKnobFrame, PaintsTheFrameOfTheValue)
    {
        const auto c = GetParam();
        ImgRotaryKnob knob (ControlsTest::numberedStrip (8, 8, c.frames), c.frames, c.reversed, false);
        knob.setSize (8, 8);
        // setValue with dontSendNotification still repaints the matching frame, with no callback
        // involved.
        knob.setValue (c.value, juce::dontSendNotification);

        EXPECT_EQ (ControlsTest::frameShownAt (knob), c.expected);
        EXPECT_EQ (knob.getCurrentFrame(), c.expected);
    }

    // The frame is the proportion × (frames − 1), truncated, and reversed knobs mirror the
    // proportion. For example, 9 frames reversed at 0.125 gives 0.875 × 8 = 7, and 97 frames at
    // 0.5 gives 48.
    INSTANTIATE_TEST_SUITE_P (ControlsTable, ControlsKnobFrame, ::testing::Values (
        KnobFrameCase { 5, false, 0.0, 0 },
        KnobFrameCase { 5, false, 0.5, 2 },
        KnobFrameCase { 5, false, 0.99, 3 },   // truncated, not rounded
        KnobFrameCase { 5, false, 1.0, 4 },
        KnobFrameCase { 5, true, 1.0, 0 },
        KnobFrameCase { 5, true, 0.0, 4 },
        KnobFrameCase { 9, true, 0.125, 7 },
        KnobFrameCase { 97, false, 0.5, 48 },
        KnobFrameCase { 1, false, 1.0, 0 }));

    TEST (ControlsKnob, DisabledKnobDrawsFaintly)
    {
        juce::Component parent;
        ImgRotaryKnob knob (ControlsTest::numberedStrip (8, 8, 3), 3, false, false);
        parent.addAndMakeVisible (knob);
        knob.setSize (8, 8);
        // Disabling the parent makes the knob count as disabled, which draws its frame at about a
        // fifth of full opacity.
        parent.setEnabled (false);

        juce::Image target (juce::Image::ARGB, 8, 8, true);
        {
            juce::Graphics g (target);
            knob.paint (g);
        }
        EXPECT_NEAR (target.getPixelAt (1, 1).getFloatAlpha(), 0.2f, 0.01f);
    }

    struct DragCase { bool reversed, endless; double start; float dx, dy; double expected; };

    class ControlsKnobDrag : public ::testing::TestWithParam<DragCase> {};

    // A full range spans 128 px of mouse travel, and moving up or right raises the value.
    TEST_P (ControlsKnobDrag, FollowsTheMouseOver128Pixels)
    {
        const auto c = GetParam();
        ImgRotaryKnob knob (ControlsTest::numberedStrip (50, 50, 97), 97, c.reversed, false);
        knob.setBounds (0, 0, 50, 50);
        knob.setEndless (c.endless);
        knob.setValue (c.start, juce::dontSendNotification);

        Gesture gesture (knob);
        gesture.down ({ 25.0f, 25.0f });
        gesture.dragBy (c.dx, c.dy);
        gesture.up();

        EXPECT_NEAR (knob.getValue(), c.expected, 1.0e-9);
    }

    // Worked cases: 0.5 + 160/128 = 1.75 wraps to 0.75 on an endless knob, while 0.5 + 500/128
    // stops at 1. A reversed knob rises when dragged down: 64/128 gives 0.5, and 1 − 32/128 gives
    // 0.75.
    INSTANTIATE_TEST_SUITE_P (ControlsTable, ControlsKnobDrag, ::testing::Values (
        DragCase { false, false, 0.0, 0.0f, -128.0f, 1.0 },    // up raises
        DragCase { false, false, 0.0, 64.0f, 0.0f, 0.5 },      // right raises
        DragCase { false, false, 0.5, 0.0f, -500.0f, 1.0 },    // stops at the end
        DragCase { false, true, 0.5, 0.0f, -160.0f, 0.75 },    // endless wraps round
        DragCase { true, false, 0.0, 0.0f, 64.0f, 0.5 },       // a drawbar is pulled down
        DragCase { true, false, 1.0, 0.0f, -32.0f, 0.75 }));   // and pushed up

    TEST (ControlsKnob, ReversedProportionsMirrorTheRange)
    {
        ImgRotaryKnob knob ({}, 9, true, false);
        // Reversed proportions are 1 minus the normal proportion. Over 2..6, the value 3 is
        // normally 0.25, so here it is 0.75, and 0.75 maps back to 3.
        EXPECT_DOUBLE_EQ (knob.valueToProportionOfLength (0.25), 0.75);
        EXPECT_DOUBLE_EQ (knob.proportionOfLengthToValue (0.25), 0.75);

        knob.setRange (2.0, 6.0);
        EXPECT_DOUBLE_EQ (knob.valueToProportionOfLength (3.0), 0.75);
        EXPECT_DOUBLE_EQ (knob.proportionOfLengthToValue (0.75), 3.0);
    }

    TEST (ControlsKnob, TextIsTheSuffixAlone)
    {
        ImgRotaryKnob knob ({}, 9, false, false);
        knob.setTextValueSuffix (" dB");
        // No number is formatted; only the suffix is returned.
        EXPECT_EQ (knob.getTextFromValue (0.3), " dB");
    }

    TEST (ControlsVerticalSlider, ThumbTravelSetsTheDragDistance)
    {
        ImgVerticalSlider slider (false);
        slider.setBounds (0, 0, 58, 126);
        slider.setThumbImage (juce::Image (juce::Image::ARGB, 44, 28, true));

        // Travel is the height less the thumb height: 126 − 28 = 98. The same 98 px spans the
        // whole value range when dragging, and value 1 puts the thumb at the top.
        EXPECT_EQ (slider.getTravel(), 98);
        EXPECT_EQ (slider.getMouseDragSensitivity(), 98);
        EXPECT_EQ (slider.thumbYForValue (1.0), 0);
        EXPECT_EQ (slider.thumbYForValue (0.0), 98);
        EXPECT_EQ (slider.thumbYForValue (0.5), 49);

        Gesture gesture (slider);
        gesture.down ({ 20.0f, 100.0f });
        // 49 px is half of the 98 px travel, so the drag moves the value by 0.5.
        gesture.dragBy (0.0f, -49.0f);
        gesture.up();
        EXPECT_NEAR (slider.getValue(), 0.5, 1.0e-9);

        // An invalid thumb leaves the travel as it was.
        slider.setThumbImage ({});
        EXPECT_EQ (slider.getTravel(), 98);
    }

    /** A 40x120 slider at its middle with a white thumb of the given size and a red
        shadow, painted on a clear canvas. */
    juce::Image paintSliderWithShadowedThumb (juce::Point<int> thumbSize)
    {
        ImgVerticalSlider slider (false);
        slider.setBounds (0, 0, 40, 120);
        juce::Image thumb (juce::Image::ARGB, thumbSize.x, thumbSize.y, true);
        thumb.clear (thumb.getBounds(), juce::Colours::white);
        slider.setThumbImage (thumb);
        // A red shadow over a white thumb lets the count below tell shadow pixels apart: they have
        // red but no green, while the thumb has green at 255.
        slider.setThumbShadow (juce::DropShadow (juce::Colours::red, 4, { 6, 6 }));
        slider.setValue (0.5, juce::dontSendNotification);

        juce::Image canvas (juce::Image::ARGB, 40, 120, true);
        {
            juce::Graphics g (canvas);
            // paintEntireComponent is used so the shadow is painted as well as the slider's own
            // paint.
            slider.paintEntireComponent (g, false);
        }
        return canvas;
    }

    TEST (ControlsVerticalSlider, ThumbOfTwoPixelsOrLessCastsNoShadow)
    {
        // The blur reads three pixels at a time: a thinner thumb would be blurred outside
        // its own bitmap and paint whatever lay there.
        for (auto size : { juce::Point<int> (2, 20), juce::Point<int> (20, 2), juce::Point<int> (1, 1) })
        {
            const auto canvas = paintSliderWithShadowedThumb (size);

            int shadowPixels = 0;
            for (int y = 0; y < canvas.getHeight(); ++y)
                for (int x = 0; x < canvas.getWidth(); ++x)
                    if (auto p = canvas.getPixelAt (x, y); p.getAlpha() > 0 && p.getRed() > 0 && p.getGreen() == 0)
                        ++shadowPixels;

            EXPECT_EQ (shadowPixels, 0) << size.toString();
        }

        // A thumb of three pixels or more keeps its shadow.
        const auto canvas = paintSliderWithShadowedThumb ({ 20, 10 });
        // Travel is 120 − 10 = 110, so at 0.5 the thumb covers rows 55..64. Shifted down by 6, the
        // shadow reaches row 68, below the thumb.
        EXPECT_GT (canvas.getPixelAt (24, 68).getAlpha(), 0) << "shadow below and right of the thumb";
    }

    TEST (ControlsVerticalSlider, DoubleClickReturnsToTheDefaultWhenAsked)
    {
        ImgVerticalSlider slider (false);
        slider.setBounds (0, 0, 58, 126);
        slider.setValue (0.2, juce::dontSendNotification);

        int changes = 0;
        slider.onValueChange = [&] { ++changes; };

        // make builds a left-button event at that point, and mouseDoubleClick is called directly
        // on the slider.
        slider.mouseDoubleClick (Gesture (slider).make ({ 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier));
        // Without a return value enabled, a double click leaves the value and fires no change.
        EXPECT_DOUBLE_EQ (slider.getValue(), 0.2);

        slider.setDoubleClickReturnValue (true, 0.7);
        slider.mouseDoubleClick (Gesture (slider).make ({ 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier));
        EXPECT_DOUBLE_EQ (slider.getValue(), 0.7);
        EXPECT_EQ (changes, 1);   // synchronous notification
    }

    TEST (ControlsLongPress, FiresOnceAfterAStillPressAndIsCancelledByADrag)
    {
        ImgRotaryKnob knob ({}, 9, false, false);
        knob.setBounds (0, 0, 50, 50);
        int longPresses = 0;

        // Without a callback no timer starts.
        Gesture plain (knob);
        plain.down ({ 10.0f, 10.0f });
        EXPECT_FALSE (knob.isTimerRunning());
        plain.up();

        knob.onLongPress = [&] { ++longPresses; };

        Gesture still (knob);
        still.down ({ 10.0f, 10.0f });
        ASSERT_TRUE (knob.isTimerRunning());
        EXPECT_EQ (knob.getTimerInterval(), QvoLongPressSlider::longPressMs);
        EXPECT_EQ (QvoLongPressSlider::longPressMs, 1000);
        // Calling the callback by hand stands in for the full 1000 ms passing, so no message loop
        // is needed. It fires once and stops the timer, so the mouse up adds nothing.
        static_cast<juce::Timer&> (knob).timerCallback();
        EXPECT_EQ (longPresses, 1);
        EXPECT_FALSE (knob.isTimerRunning());
        still.up();
        EXPECT_EQ (longPresses, 1);

        Gesture moved (knob);
        moved.down ({ 10.0f, 10.0f });
        // A drag of even one pixel stops the timer, so the press no longer counts as still.
        moved.dragBy (0.0f, 1.0f);
        EXPECT_FALSE (knob.isTimerRunning());
        moved.up();
        EXPECT_EQ (longPresses, 1);
    }

    TEST (ControlsRightClick, RightReleaseCallsBackEvenAfterMovingTheSlider)
    {
        QvoCustomSlider slider (200, 20, false);
        int rightClicks = 0;
        slider.onRightClick = [&] { ++rightClicks; };

        Gesture left (slider);
        left.click ({ 50.0f, 10.0f });
        EXPECT_EQ (rightClicks, 0);

        // A right-button drag still moves the value. The callback comes on the release, once.
        Gesture right (slider, juce::ModifierKeys::rightButtonModifier);
        right.down ({ 50.0f, 10.0f });
        right.dragBy (40.0f, 0.0f);
        EXPECT_GT (slider.getValue(), 0.0);
        right.up();
        EXPECT_EQ (rightClicks, 1);
    }

    TEST (ControlsDragAxis, HorizontalSliderGivesAVerticalDragToTheViewport)
    {
        QvoCustomSlider slider (200, 20, true);
        slider.setValue (0.5, juce::dontSendNotification);

        Gesture down (slider);
        // A vertical move of 3 px settles axis 1 (vertical) on a horizontal slider. For the rest
        // of the gesture the slider ignores the motion and leaves the viewport's ignore flag
        // clear. Releasing resets the axis to 0.
        down.down ({ 100.0f, 10.0f });
        down.dragBy (0.0f, 3.0f);
        EXPECT_EQ (slider.getDragAxis(), 1);
        down.dragBy (60.0f, 3.0f);
        EXPECT_DOUBLE_EQ (slider.getValue(), 0.5);
        EXPECT_FALSE (slider.getViewportIgnoreDragFlag());
        down.up();
        EXPECT_EQ (slider.getDragAxis(), 0);

        Gesture sideways (slider);
        sideways.down ({ 100.0f, 10.0f });
        // Two pixels decide nothing and move nothing. At 5 px sideways the slider claims axis 2,
        // and it sets the flag so the viewport lets the drag through to the slider.
        sideways.dragBy (2.0f, 0.0f);   // not beyond the threshold yet
        EXPECT_EQ (slider.getDragAxis(), 0);
        EXPECT_DOUBLE_EQ (slider.getValue(), 0.5);
        sideways.dragBy (3.0f, 0.0f);
        EXPECT_EQ (slider.getDragAxis(), 2);
        EXPECT_TRUE (slider.getViewportIgnoreDragFlag());
        sideways.dragBy (60.0f, 40.0f);
        EXPECT_GT (slider.getValue(), 0.5);
        sideways.up();
        EXPECT_EQ (slider.getDragAxis(), 0);
        EXPECT_FALSE (slider.getViewportIgnoreDragFlag());
    }

    TEST (ControlsDragAxis, VerticalSliderClaimsOnlyVerticalDrags)
    {
        ImgVerticalSlider slider (true);
        slider.setBounds (0, 0, 58, 126);
        slider.setThumbImage (juce::Image (juce::Image::ARGB, 44, 28, true));
        slider.setValue (0.5, juce::dontSendNotification);

        Gesture sideways (slider);
        // A vertical slider that first sees a sideways move records axis 2 and then ignores even
        // the vertical motion that follows.
        sideways.down ({ 20.0f, 60.0f });
        sideways.dragBy (-3.0f, 0.0f);
        sideways.dragBy (-3.0f, -40.0f);
        EXPECT_EQ (slider.getDragAxis(), 2);
        EXPECT_DOUBLE_EQ (slider.getValue(), 0.5);
        sideways.up();

        Gesture upwards (slider);
        upwards.down ({ 20.0f, 60.0f });
        upwards.dragBy (0.0f, -3.0f);
        EXPECT_EQ (slider.getDragAxis(), 1);
        EXPECT_TRUE (slider.getViewportIgnoreDragFlag());
        // Once the vertical axis is claimed, 49 px is half the 98 px travel, which takes 0.5 up to
        // 1.0.
        upwards.dragBy (0.0f, -49.0f);
        EXPECT_NEAR (slider.getValue(), 1.0, 1.0e-9);
        upwards.up();
    }

    TEST (ControlsDragAxis, KnobMovesFromTheFirstPixelAndClaimsBeyondTwo)
    {
        ImgRotaryKnob knob ({}, 9, false, true);
        knob.setBounds (0, 0, 50, 50);

        Gesture gesture (knob);
        gesture.down ({ 25.0f, 25.0f });
        // A knob moves its value from the first pixel, 1/128, before any axis is decided.
        gesture.dragBy (1.0f, 0.0f);
        EXPECT_NEAR (knob.getValue(), 1.0 / 128.0, 1.0e-9);
        EXPECT_EQ (knob.getDragAxis(), 0);
        EXPECT_FALSE (knob.getViewportIgnoreDragFlag());

        // After this move the knob records axis 1 and sets the viewport's ignore flag. The release
        // clears the flag.
        gesture.dragBy (2.0f, -2.0f);   // rounded length 3
        EXPECT_EQ (knob.getDragAxis(), 1);
        EXPECT_TRUE (knob.getViewportIgnoreDragFlag());
        gesture.up();
        EXPECT_FALSE (knob.getViewportIgnoreDragFlag());
    }

    TEST (ControlsDragAxis, WithoutConflictModeADisabledParentStopsTheDrag)
    {
        juce::Component parent;
        ImgRotaryKnob knob ({}, 9, false, false);
        parent.addAndMakeVisible (knob);
        knob.setBounds (0, 0, 50, 50);

        Gesture gesture (knob);
        gesture.down ({ 25.0f, 25.0f });
        // Without conflict mode, a parent disabled in the middle of a gesture stops the drag from
        // changing the value.
        parent.setEnabled (false);
        gesture.dragBy (0.0f, -64.0f);
        gesture.up();
        EXPECT_DOUBLE_EQ (knob.getValue(), 0.0);
    }

    TEST (ControlsCustomKnob, ColoursShadowAndDragDistance)
    {
        QvoCustomKnob knob ("ignored", 4.0f, false);
        knob.setBounds (0, 0, 60, 50);

        // The knob is its own LookAndFeel, so its colours are read from that base and
        // setKnobColour changes them there.
        EXPECT_EQ (knob.juce::LookAndFeel::findColour (juce::Slider::backgroundColourId), juce::Colour (0xFF404040));
        EXPECT_EQ (knob.juce::LookAndFeel::findColour (juce::Slider::textBoxOutlineColourId), juce::Colour (0xFF606060));
        EXPECT_EQ (knob.juce::LookAndFeel::findColour (juce::Slider::thumbColourId), juce::Colour (0xFFABAB2A));
        knob.setKnobColour (juce::Slider::thumbColourId, juce::Colours::red);
        EXPECT_EQ (knob.juce::LookAndFeel::findColour (juce::Slider::thumbColourId), juce::Colours::red);
        EXPECT_EQ (&knob.getLookAndFeel(), static_cast<juce::LookAndFeel*> (&knob));

        // The shadow disc is min(60, 50) − 2·4 = 42 across, centred at ((60 − 42) / 2, (50 − 42) /
        // 2) = (9, 4).
        EXPECT_EQ (knob.getShadowPath().getBounds(), juce::Rectangle<float> (9.0f, 4.0f, 42.0f, 42.0f));
        // The drag distance is 256 px per full range, so dragging up 128 px gives 0.5.
        EXPECT_EQ (knob.getMouseDragSensitivity(), 256);

        Gesture gesture (knob);
        gesture.down ({ 30.0f, 25.0f });
        gesture.dragBy (0.0f, -128.0f);
        gesture.up();
        EXPECT_NEAR (knob.getValue(), 0.5, 1.0e-9);
    }

    TEST (ControlsCustomSlider, SizeTrackColourAndThumbPlace)
    {
        QvoCustomSlider slider (101, 21, false);
        // The constructor sizes the slider to the width and height it is given.
        EXPECT_EQ (slider.getWidth(), 101);
        EXPECT_EQ (slider.getHeight(), 21);
        EXPECT_FALSE (slider.isScrollWheelEnabled());
        // The track colour divides each colour channel by four and keeps alpha unchanged. For
        // example, 0xA0 → 0x28, 0xFF → 0x3F, 0x03 → 0x00 and 0x07 → 0x01.
        EXPECT_EQ (QvoCustomSlider::trackColourFor (juce::Colour (0xFFA0A0A0)), juce::Colour (0xFF282828));
        EXPECT_EQ (QvoCustomSlider::trackColourFor (juce::Colour (0x80FF0307)), juce::Colour (0x803F0001));

        // w1 = 100, s = 16: the thumb runs from 2.5 to 2.5 + 80.
        EXPECT_FLOAT_EQ (slider.thumbX(), 2.5f);
        slider.setValue (1.0, juce::dontSendNotification);
        EXPECT_FLOAT_EQ (slider.thumbX(), 82.5f);
    }
}
