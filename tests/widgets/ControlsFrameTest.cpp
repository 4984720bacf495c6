// Group frame, drop shadow and clickable label.

#include "tests/widgets/ControlsTestSupport.h"

#include "widgets/ClickableLabel.h"
#include "widgets/ColourShading.h"
#include "widgets/QvoCustomGroupComponent.h"
#include "widgets/QvoDropShadower.h"

#include <gtest/gtest.h>

using ControlsTest::Gesture;

namespace
{
    // Paints only the component's own paint() into a transparent ARGB image. The image is at least
    // 1 by 1, so zero-sized components still get a valid image.
    juce::Image paintInto (juce::Component& c)
    {
        juce::Image target (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
        juce::Graphics g (target);
        c.paint (g);
        return target;
    }

    // Returns true at the first pixel that is not fully transparent.
    bool anythingDrawn (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return true;

        return false;
    }

    // "Custom" and "Filled" give 1 and "Framed" gives 2. Empty, unknown and differently cased text
    // give 0, and "Custom Framed" gives 1, not 2.
    TEST (ControlsGroup, StyleFromItsText)
    {
        struct { const char* text; int style; } cases[] = {
            { "Classic", 0 }, { "", 0 }, { "Whatever", 0 }, { "Custom", 1 }, { "Filled", 1 },
            { "Framed", 2 }, { "Custom Framed", 1 }, { "framed", 0 },
        };

        for (const auto& c : cases)
            EXPECT_EQ (QvoCustomGroupComponent::styleFromText (c.text), c.style) << c.text;

        QvoCustomGroupComponent group ("grp", "PERCUSSION", "Framed");
        EXPECT_EQ (group.getStyle(), 2);
        EXPECT_EQ (group.getText(), "PERCUSSION");
    }

    // Both styles draw a band at y=15 in the text colour's contrasting shade. Only the filled
    // style fills the body, at y=60, with the outline colour. The framed one leaves it transparent
    // but draws on the bottom row, y=99.
    TEST (ControlsGroup, FilledAndFramedStylesDrawTheirPanels)
    {
        const auto outline = juce::Colour (0xFF304050), text = juce::Colour (0xFFE0E0E0);

        QvoCustomGroupComponent filled ("a", "Rotary Sub-Presets", "Custom");
        QvoCustomGroupComponent framed ("b", "EQ (post)", "Framed");

        for (auto* group : { &filled, &framed })
        {
            group->setBounds (0, 0, 200, 100);
            group->setColour (juce::GroupComponent::outlineColourId, outline);
            group->setColour (juce::GroupComponent::textColourId, text);
        }

        const auto band = ColourShading::contrasting (text, 0.65f);

        const auto f = paintInto (filled);
        EXPECT_EQ (f.getPixelAt (100, 60), outline);
        EXPECT_EQ (f.getPixelAt (100, 15), band);

        const auto m = paintInto (framed);
        EXPECT_EQ (m.getPixelAt (100, 60).getAlpha(), 0);
        EXPECT_EQ (m.getPixelAt (100, 15), band);
        EXPECT_GT (m.getPixelAt (100, 99).getAlpha(), 0);
    }

    // With radius 4 and offset (2, 3), the target at (100, 50, 64, 32) gives x = 100 - 4 + 2 = 98,
    // y = 50 - 4 + 3 = 49, width 64 + 8 = 72 and height 32 + 8 = 40. The shadow joins the target's
    // parent, behind it.
    TEST (ControlsShadow, PlacedBehindItsTargetGrownByTheRadius)
    {
        juce::Component parent;
        juce::Component target;
        parent.addAndMakeVisible (target);
        target.setBounds (100, 50, 64, 32);

        QvoDropShadower shadow (target, juce::Colours::black, 4, { 2, 3 }, {});

        EXPECT_EQ (shadow.getBounds(), juce::Rectangle<int> (98, 49, 72, 40));
        EXPECT_EQ (shadow.getParentComponent(), &parent);
        EXPECT_TRUE (shadow.isVisible());
        EXPECT_GT (parent.getIndexOfChildComponent (&target), parent.getIndexOfChildComponent (&shadow));

        // The shape lies where the target is, minus the offset.
        EXPECT_EQ (shadow.getShape().getBounds(), juce::Rectangle<float> (2.0f, 1.0f, 64.0f, 32.0f));

        // The shape starts at the target's position relative to the shadow: 100 - 98 = 2 and 50 -
        // 49 = 1. A given path keeps its own 32 by 32 size and is moved to that same place.
        juce::Path round;
        round.addEllipse (0.0f, 0.0f, 32.0f, 32.0f);
        QvoDropShadower shaped (target, juce::Colours::black, 4, { 2, 3 }, round);
        EXPECT_EQ (shaped.getShape().getBounds(), juce::Rectangle<float> (2.0f, 1.0f, 32.0f, 32.0f));
    }

    // The shadow paints only while its target exists and is visible. It is placed once, at (20 -
    // 6, 20 - 6) = (14, 14), and stays there when the target moves. Once the target is deleted,
    // getTarget returns null.
    TEST (ControlsShadow, PaintsOnlyWhileTheTargetIsThereAndVisible)
    {
        juce::Component parent;
        auto target = std::make_unique<juce::Component>();
        parent.addAndMakeVisible (*target);
        target->setBounds (20, 20, 40, 20);

        QvoDropShadower shadow (*target, juce::Colours::black, 6, { 0, 0 }, {});
        EXPECT_TRUE (anythingDrawn (paintInto (shadow)));

        target->setVisible (false);
        EXPECT_FALSE (anythingDrawn (paintInto (shadow)));

        // It does not follow its target.
        target->setVisible (true);
        target->setBounds (200, 200, 40, 20);
        EXPECT_EQ (shadow.getPosition(), juce::Point<int> (14, 14));

        target.reset();
        EXPECT_EQ (shadow.getTarget(), nullptr);
        EXPECT_FALSE (anythingDrawn (paintInto (shadow)));
    }

    // A zero-sized target with radius 0 and offset (1, 1) gives an empty shadow at (11, 11).
    // Painting it must still go through on the 1 by 1 image from paintInto.
    TEST (ControlsShadow, SizesBelowOneBecomeZero)
    {
        juce::Component parent, target;
        parent.addAndMakeVisible (target);
        target.setBounds (10, 10, 0, 0);

        QvoDropShadower shadow (target, juce::Colours::black, 0, { 1, 1 }, {});
        EXPECT_EQ (shadow.getBounds(), juce::Rectangle<int> (11, 11, 0, 0));
        paintInto (shadow);
    }

    // A release without an onClick set does nothing. Once it is set, every release calls back,
    // including a right-button release after a 50-pixel drag, so the count reaches 2.
    TEST (ControlsClickableLabel, CallsBackOnEveryRelease)
    {
        ClickableLabel label ("lbl_Logo", "ZW6-II");
        label.setBounds (0, 0, 100, 20);
        EXPECT_EQ (label.getText(), "ZW6-II");
        EXPECT_EQ (label.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

        Gesture (label).click ({ 5.0f, 5.0f });   // no callback yet: nothing happens

        int clicks = 0;
        label.onClick = [&] (const juce::MouseEvent&) { ++clicks; };

        Gesture (label).click ({ 5.0f, 5.0f });
        Gesture drag (label, juce::ModifierKeys::rightButtonModifier);
        drag.down ({ 5.0f, 5.0f });
        drag.dragBy (50.0f, 0.0f);
        drag.up();
        EXPECT_EQ (clicks, 2);
    }
}
