// Buttons and switches through simulated mouse gestures: frames, latching and momentary
// clicks, drags that cancel, right click, long press, fades and the rocker's animation.

#include "tests/widgets/ControlsTestSupport.h"

#include "widgets/ImgToggleButton.h"
#include "widgets/QvoRockerSwitch.h"
#include "widgets/QvoSVGButton.h"
#include "widgets/QvoSquareButton2.h"
#include "widgets/SingleFrameImgButton.h"

#include <gtest/gtest.h>

using ControlsTest::Gesture;

namespace
{
    struct ClickCounter : juce::Button::Listener
    {
        int clicks = 0;
        void buttonClicked (juce::Button*) override { ++clicks; }
    };

    std::unique_ptr<ImgToggleButton> makeImgButton (int frames, bool latching, bool reversed)
    {
        return std::make_unique<ImgToggleButton> (ControlsTest::numberedStrip (10, 10, frames), frames, latching, reversed);
    }

    // The button is sized to a single frame of its strip rather than the whole strip, so a 36 by
    // 80 frame gives 36 by 80 bounds and a frame height of 80. With no image and zero frames the
    // button is zero wide, and frameShownAt reports -1.
    TEST (ControlsImgButton, SizedToOneFrame)
    {
        ImgToggleButton button (ControlsTest::numberedStrip (36, 80, 2), 2, true, false);
        EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (0, 0, 36, 80));
        EXPECT_EQ (button.getFrameHeight(), 80);

        ImgToggleButton none ({}, 0, true, false);
        EXPECT_EQ (none.getWidth(), 0);
        EXPECT_EQ (ControlsTest::frameShownAt (none), -1);
    }

    TEST (ControlsImgButton, PressedPictureOnlyWithMoreThanTwoFrames)
    {
        // Two frames hold only the off and on pictures, so a pressed two-frame button still shows
        // frame 0. With three frames, frame 1 is the pressed picture. After release the latched on
        // state shows the last frame, which is frames - 1: 1 for two frames and 2 for three.
        for (const int frames : { 2, 3 })
        {
            auto button = makeImgButton (frames, true, false);
            Gesture gesture (*button);
            gesture.down ({ 5.0f, 5.0f });
            EXPECT_EQ (ControlsTest::frameShownAt (*button), frames == 3 ? 1 : 0) << frames;
            gesture.up();
            EXPECT_TRUE (button->getToggleState());
            EXPECT_EQ (ControlsTest::frameShownAt (*button), frames - 1) << frames;
        }
    }

    // Reversed turns the frame order around: with three frames the off state shows frame 2 and the
    // on state shows frame 0.
    TEST (ControlsImgButton, ReversedLatchingButtonThatIsOffShowsTheLastFrame)
    {
        auto button = makeImgButton (3, true, true);
        EXPECT_EQ (ControlsTest::frameShownAt (*button), 2);
        button->setToggleState (true, juce::dontSendNotification);
        EXPECT_EQ (ControlsTest::frameShownAt (*button), 0);
    }

    // onMouseUp is counted apart from the listener, to show that a cancelled release reaches
    // neither the listeners nor onMouseUp.
    TEST (ControlsImgButton, LatchingClickNotifiesListenersAndDragAwayCancels)
    {
        auto button = makeImgButton (2, true, false);
        ClickCounter listener;
        button->addListener (&listener);
        int mouseUps = 0;
        button->onMouseUp = [&] (const juce::MouseEvent&) { ++mouseUps; };

        Gesture click (*button);
        click.click ({ 5.0f, 5.0f });
        EXPECT_TRUE (button->getToggleState());
        EXPECT_EQ (listener.clicks, 1);
        EXPECT_EQ (mouseUps, 1);

        // The rule compares how far the mouse was dragged with the button's width, not where it
        // ends. This drag of 11 from x=5 is cancelled, while the next gesture's drag of 10 ends at
        // x=15, already outside the 10-wide button, and still counts.
        Gesture away (*button);
        away.down ({ 5.0f, 5.0f });
        away.dragBy (11.0f, 0.0f);   // beyond the width of 10
        away.up();
        EXPECT_TRUE (button->getToggleState());
        EXPECT_EQ (listener.clicks, 1);
        EXPECT_EQ (mouseUps, 1);

        Gesture near (*button);
        near.down ({ 5.0f, 5.0f });
        near.dragBy (10.0f, 0.0f);   // not beyond it
        near.up();
        // The second accepted click turns the latch back off and notifies the listener again,
        // bringing the count to 2.
        EXPECT_FALSE (button->getToggleState());
        EXPECT_EQ (listener.clicks, 2);

        button->removeListener (&listener);
    }

    // Latching is false here, so the press shows pressed frame 1. The release calls onClick, but
    // neither notifies listeners nor leaves the toggle state on, and the button falls back to
    // frame 0.
    TEST (ControlsImgButton, MomentaryButtonCallsOnClickWithoutListenersOrState)
    {
        auto button = makeImgButton (3, false, false);
        ClickCounter listener;
        button->addListener (&listener);
        int clicks = 0;
        button->onClick = [&] { ++clicks; };

        Gesture gesture (*button);
        gesture.down ({ 5.0f, 5.0f });
        EXPECT_EQ (ControlsTest::frameShownAt (*button), 1);
        gesture.up();

        EXPECT_EQ (clicks, 1);
        EXPECT_EQ (listener.clicks, 0);
        EXPECT_FALSE (button->getToggleState());
        EXPECT_EQ (ControlsTest::frameShownAt (*button), 0);
        button->removeListener (&listener);
    }

    // A right-button press shows no pressed picture and starts no long-press timer. The release
    // calls onRightClick instead of toggling.
    TEST (ControlsImgButton, RightClickCallsBackInsteadOfToggling)
    {
        auto button = makeImgButton (3, true, false);
        int rightClicks = 0;
        button->onRightClick = [&] { ++rightClicks; };

        Gesture gesture (*button, juce::ModifierKeys::rightButtonModifier);
        gesture.down ({ 5.0f, 5.0f });
        EXPECT_EQ (ControlsTest::frameShownAt (*button), 0);   // no pressed picture
        EXPECT_FALSE (button->isTimerRunning());
        gesture.up();

        EXPECT_EQ (rightClicks, 1);
        EXPECT_FALSE (button->getToggleState());
    }

    // A left press starts a 1000 ms timer. The test calls the timer callback directly instead of
    // waiting for it to fire.
    TEST (ControlsImgButton, LongPressEndsThePress)
    {
        auto button = makeImgButton (3, true, false);
        int longPresses = 0;
        button->onLongPress = [&] { ++longPresses; };

        Gesture gesture (*button);
        gesture.down ({ 5.0f, 5.0f });
        ASSERT_TRUE (button->isTimerRunning());
        EXPECT_EQ (button->getTimerInterval(), 1000);

        // Firing the timer by hand runs onLongPress once, ends the press and stops the timer.
        static_cast<juce::Timer&> (*button).timerCallback();
        EXPECT_EQ (longPresses, 1);
        EXPECT_FALSE (button->isPressed());
        EXPECT_FALSE (button->isTimerRunning());

        gesture.up();   // the press is over: the release does not toggle
        EXPECT_FALSE (button->getToggleState());
    }

    TEST (ControlsSingleImgButton, ClickWithoutDragOnly)
    {
        // The constructor's second argument becomes the component alpha. The tolerance allows for
        // one 1/255 step in how that alpha is stored.
        SingleFrameImgButton button (juce::Image (juce::Image::ARGB, 8, 8, true), 0.75f);
        button.setSize (32, 32);
        EXPECT_NEAR (button.getAlpha(), 0.75f, 1.0f / 255.0f);

        int clicks = 0;
        button.onClick = [&] (const juce::MouseEvent&) { ++clicks; };

        // A click with the right button still reaches onClick, so this button does not filter by
        // mouse button.
        Gesture click (button, juce::ModifierKeys::rightButtonModifier);
        click.click ({ 4.0f, 4.0f });
        EXPECT_EQ (clicks, 1);

        // A 6-pixel drag between press and release suppresses the click.
        Gesture drag (button);
        drag.down ({ 4.0f, 4.0f });
        drag.dragBy (6.0f, 0.0f);
        drag.up();
        EXPECT_EQ (clicks, 1);

        // An alpha above 1 is clamped to 1.
        SingleFrameImgButton overbright ({}, 7.0f);
        EXPECT_FLOAT_EQ (overbright.getAlpha(), 1.0f);
    }

    // The third constructor argument decides whether a 6-pixel horizontal drag disarms the button.
    // The drag of 5 on each axis below clicks in both modes, although its straight-line length is
    // about 7.1. So the limit is not on the straight-line distance, and the shown cases fit a
    // limit above 5 on each axis.
    TEST (ControlsSquareButton2, DragCancelOnlyWhenAsked)
    {
        for (const bool dragCancel : { false, true })
        {
            QvoSquareButton2 button ("GO", 1, dragCancel);
            button.setBounds (0, 0, 80, 30);
            button.setVisible (true);
            int clicks = 0;
            button.onClick = [&] { ++clicks; };

            Gesture gesture (button);
            gesture.down ({ 10.0f, 10.0f });
            gesture.dragBy (6.0f, 0.0f);
            // isArmed shows the cancel taking effect while the mouse is still down, before the
            // release.
            EXPECT_EQ (button.isArmed(), ! dragCancel);
            gesture.up();
            EXPECT_EQ (clicks, dragCancel ? 0 : 1) << dragCancel;

            // With dragCancel set, only this gesture clicks, so the count ends at 1 instead of 2.
            Gesture small (button);
            small.down ({ 10.0f, 10.0f });
            small.dragBy (5.0f, 5.0f);
            small.up();
            EXPECT_EQ (clicks, dragCancel ? 1 : 2) << dragCancel;
        }
    }

    TEST (ControlsSquareButton2, TextsColoursAndShape)
    {
        QvoSquareButton2 button ("PLAY", 0, false);
        button.setBounds (0, 0, 80, 30);
        button.setVisible (true);
        EXPECT_EQ (button.currentText(), "PLAY");

        // An empty on-text is not used: while toggled on, the button shows the off-text "STOPPED"
        // until a non-empty on-text is given.
        button.setTexts ("STOPPED", "");
        button.setToggleState (true, juce::dontSendNotification);
        EXPECT_EQ (button.currentText(), "STOPPED");
        button.setTexts ("STOPPED", "PLAYING");
        EXPECT_EQ (button.currentText(), "PLAYING");

        // While on, the fill is derived from the button colour: opaque, about 0.85 saturation and
        // brighter than the base. While off, it is the colour itself. While disabled, it is mid
        // grey 0xFF808080.
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF204080));
        const auto on = button.currentFillColour();
        EXPECT_EQ (on.getAlpha(), 255);
        EXPECT_NEAR (on.getSaturation(), 0.85f, 0.02f);
        EXPECT_GT (on.getPerceivedBrightness(), juce::Colour (0xFF204080).getPerceivedBrightness());

        button.setToggleState (false, juce::dontSendNotification);
        EXPECT_EQ (button.currentFillColour(), juce::Colour (0xFF204080));
        button.setEnabled (false);
        EXPECT_EQ (button.currentFillColour(), juce::Colour (0xFF808080));

        // The shadow path spans the full 80 by 30 bounds in both shapes. The round shape leaves
        // the corner point (1, 1) outside.
        EXPECT_EQ (button.getShadowPath().getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 80.0f, 30.0f));
        button.setRound (true);
        EXPECT_EQ (button.getShadowPath().getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 80.0f, 30.0f));
        EXPECT_FALSE (button.getShadowPath().contains (1.0f, 1.0f));

        // Passing a null image with zero size removes the icon again.
        button.setButtonImage (juce::Image (juce::Image::ARGB, 4, 4, true), 0.5f, 16, 16);
        EXPECT_TRUE (button.hasIcon());
        button.setButtonImage ({}, 1.0f, 0, 0);
        EXPECT_FALSE (button.hasIcon());
    }

    TEST (ControlsSquareButton2, LatchingModeToggles)
    {
        // With 0 as the second constructor argument a click latches the button on, while 1 makes
        // it momentary, so it stays off.
        QvoSquareButton2 button ("LATCH", 0, false);
        button.setBounds (0, 0, 80, 30);
        button.setVisible (true);

        Gesture (button).click ({ 10.0f, 10.0f });
        EXPECT_TRUE (button.getToggleState());

        QvoSquareButton2 momentary ("PUSH", 1, false);
        momentary.setBounds (0, 0, 80, 30);
        momentary.setVisible (true);
        Gesture (momentary).click ({ 10.0f, 10.0f });
        EXPECT_FALSE (momentary.getToggleState());
    }

    // A plain 10 by 20 rectangle, half as wide as it is tall, used to check how the outline is
    // scaled.
    const char* const squareSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="20" viewBox="0 0 10 20"><rect x="0" y="0" width="10" height="20" fill="#000"/></svg>)";

    // In 100 by 100 bounds, the 1:2 shape is scaled to the full height of 100, which makes it 50
    // wide, and it is centred at x=50. The 0.8 passed with the SVG does not shrink the outline.
    TEST (ControlsSVGButton, OutlineScaledToTheBoundsAndKeptOnBadInput)
    {
        QvoSVGButton button (true, 250.0f);
        button.setBounds (0, 0, 100, 100);
        button.setSVG (squareSvg, 0.8f);

        const auto outline = button.getShadowPath().getBounds();
        EXPECT_NEAR (outline.getHeight(), 100.0f, 0.5f);
        EXPECT_NEAR (outline.getWidth(), 50.0f, 0.5f);
        EXPECT_NEAR (outline.getCentreX(), 50.0f, 0.5f);

        // Text that does not parse, and XML whose root is not svg, both leave the previous outline
        // in place.
        button.setSVG ("this is no svg", 1.0f);
        EXPECT_EQ (button.getShadowPath().getBounds(), outline);
        button.setSVG ("<notsvg/>", 1.0f);
        EXPECT_EQ (button.getShadowPath().getBounds(), outline);
    }

    // A momentary press calls onMouseDown, sets the fade level to 1, shows the second colour and
    // starts a 40 ms timer. After release, the fade back to the first colour takes 10 ticks; 10 ×
    // 40 ms is the 400 passed to the constructor.
    TEST (ControlsSVGButton, MomentaryPressFadesInTenTicksOf40Ms)
    {
        QvoSVGButton button (false, 400.0f);
        button.setBounds (0, 0, 40, 40);
        button.setVisible (true);
        button.setColours (juce::Colours::black, juce::Colours::white);
        int downs = 0;
        button.onMouseDown = [&] (const juce::MouseEvent&) { ++downs; };

        Gesture gesture (button);
        gesture.down ({ 5.0f, 5.0f });
        EXPECT_EQ (downs, 1);
        EXPECT_FLOAT_EQ (button.getFadeLevel(), 1.0f);
        EXPECT_EQ (button.currentFillColour(), juce::Colours::white);
        ASSERT_TRUE (button.isTimerRunning());
        EXPECT_EQ (button.getTimerInterval(), 40);
        gesture.up();

        int ticks = 0;

        // The cap of 100 ticks stops the loop if the fade never ends.
        while (button.isFading() && ticks < 100)
        {
            static_cast<juce::Timer&> (button).timerCallback();
            ++ticks;
        }

        EXPECT_EQ (ticks, 10);
        EXPECT_EQ (button.currentFillColour(), juce::Colours::black);
    }

    // In both modes a click notifies listeners once; only the latching button keeps the toggle
    // state on.
    TEST (ControlsSVGButton, LatchingClickTogglesMomentaryDoesNot)
    {
        for (const bool latching : { true, false })
        {
            QvoSVGButton button (latching, 250.0f);
            button.setBounds (0, 0, 40, 40);
            button.setVisible (true);
            ClickCounter listener;
            button.addListener (&listener);

            Gesture (button).click ({ 5.0f, 5.0f });
            EXPECT_EQ (button.getToggleState(), latching);
            EXPECT_EQ (listener.clicks, 1);
            button.removeListener (&listener);
        }
    }

    // The first colour fills the off state and the second the on state. While disabled, both are
    // replaced by mid grey.
    TEST (ControlsSVGButton, LatchingColoursFollowTheState)
    {
        QvoSVGButton button (true, 250.0f);
        button.setColours (juce::Colours::black, juce::Colours::white);
        EXPECT_EQ (button.currentFillColour(), juce::Colours::black);
        button.setToggleState (true, juce::dontSendNotification);
        EXPECT_EQ (button.currentFillColour(), juce::Colours::white);
        button.setEnabled (false);
        EXPECT_EQ (button.currentFillColour(), juce::Colour (0xFF808080));
    }

    // Setting the state directly moves the cap at once, with no animation. A click flips the
    // state, notifies the listener and animates the cap at 33 ms per tick for 5 ticks.
    TEST (ControlsRockerSwitch, OwnerStateJumpsAndClickAnimatesInFiveTicks)
    {
        QvoRockerSwitch rocker ("Rotary");
        rocker.setBounds (0, 0, 80, 24);
        rocker.setVisible (true);
        EXPECT_FLOAT_EQ (rocker.capPosition(), 0.0f);   // off: cap over the left half

        rocker.setToggleState (true, juce::dontSendNotification);
        EXPECT_FALSE (rocker.isAnimating());
        EXPECT_FLOAT_EQ (rocker.capPosition(), 1.0f);   // on: cap over the right half

        ClickCounter listener;
        rocker.addListener (&listener);

        Gesture gesture (rocker);
        gesture.click ({ 10.0f, 10.0f });
        EXPECT_FALSE (rocker.getToggleState());
        EXPECT_EQ (listener.clicks, 1);
        ASSERT_TRUE (rocker.isAnimating());
        EXPECT_EQ (rocker.getTimerInterval(), 33);

        int ticks = 0;

        // The cap of 100 ticks stops the loop if the animation never ends.
        while (rocker.isAnimating() && ticks < 100)
        {
            static_cast<juce::Timer&> (rocker).timerCallback();
            ++ticks;
        }

        EXPECT_EQ (ticks, 5);
        EXPECT_FLOAT_EQ (rocker.capPosition(), 0.0f);

        // After the click the owner can still set the state, and the cap follows.
        rocker.setToggleState (true, juce::dontSendNotification);
        EXPECT_FLOAT_EQ (rocker.capPosition(), 1.0f);

        // A right click neither toggles the rocker nor reaches the listener, so the count stays at
        // 1.
        Gesture right (rocker, juce::ModifierKeys::rightButtonModifier);
        right.click ({ 10.0f, 10.0f });
        EXPECT_TRUE (rocker.getToggleState());
        EXPECT_EQ (listener.clicks, 1);
        rocker.removeListener (&listener);
    }

    TEST (ControlsRockerSwitch, StylesAndShadow)
    {
        QvoRockerSwitch rocker ("x");
        rocker.setBounds (0, 0, 200, 24);

        // Styles 1 and 3 round the corners by 7. Style 2, and any style not listed such as -1,
        // round them by 15. Style 0 gives square corners.
        struct { int style; float corner; } cases[] = { { 1, 7.0f }, { 3, 7.0f }, { 2, 15.0f }, { -1, 15.0f }, { 0, 0.0f } };

        for (const auto& c : cases)
        {
            rocker.setStyle (c.style);
            EXPECT_FLOAT_EQ (rocker.getCornerSize(), c.corner) << c.style;
        }

        // Even in full size, the shadow path is 80 by 24 inside the 200-wide bounds.
        rocker.setFullSize (true);
        EXPECT_EQ (rocker.getShadowPath().getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 80.0f, 24.0f));

        // A version of 1 is kept as it is, while 7 is drawn as version 2.
        rocker.setVersion (1);
        EXPECT_EQ (rocker.getDrawingVersion(), 1);
        rocker.setVersion (7);
        EXPECT_EQ (rocker.getDrawingVersion(), 2);
    }
}
