// Meters, lamp and animation: dB mapping, segments and their colours, peak hold, zone
// pictures, needle and animation frames, and the lamp's brightness floor.

#include "tests/widgets/ControlsTestSupport.h"

#include "widgets/ImgAnimation.h"
#include "widgets/MeterScale.h"
#include "widgets/NeedleVuMeter.h"
#include "widgets/QvoRealisticLED.h"
#include "widgets/QvoVuMeter2.h"
#include "widgets/QvoVuMeter3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Checks the meters, the lamp and the frame-strip animation by setting values and then reading
    // either getters or pixels from an offscreen painting. paintInto gives each widget a cleared
    // ARGB image of its own size and calls paint directly, so no window or message loop is
    // involved. The order of calls matters in several tests. QvoVuMeter2 counts its peak hold in
    // paints. QvoVuMeter3 counts it in setLevel refreshes. QvoVuMeter3's zone picture follows the
    // levels that were set when the last resize happened.
    juce::Image paintInto (juce::Component& c)
    {
        juce::Image target (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (target);
        c.paint (g);
        return target;
    }

    // One table row holds the input value, whether the scale is linear, the dB range, and the 0..1
    // level expected back.
    struct ScaleCase { float x; bool linear; float dbMin, dbMax, expected; };

    class ControlsMeterScale : public ::testing::TestWithParam<ScaleCase> {};

    TEST_P (ControlsMeterScale, ValueToLevel)
    {
        const auto c = GetParam();
        EXPECT_NEAR (MeterScale::levelFromValue (c.x, c.linear, c.dbMin, c.dbMax), c.expected, 1.0e-5f);
    }

    // The log cases behave as 20·log10 mapped onto dbMin..dbMax and clamped. For example, 0.1
    // gives −20 dB, and (−20 + 60) / 60 = 2/3. With 1.0 over −64..+6 the result is 64/70, and 4.0
    // (+12 dB) clamps to 1. Zero and NaN give 0. The linear cases only clamp x to 0..1.
    INSTANTIATE_TEST_SUITE_P (ControlsTable, ControlsMeterScale, ::testing::Values (
        ScaleCase { 0.001f, false, -60.0f, 0.0f, 0.0f },       // -60 dB is the bottom
        ScaleCase { 1.0f, false, -60.0f, 0.0f, 1.0f },
        ScaleCase { 4.0f, false, -60.0f, 0.0f, 1.0f },
        ScaleCase { 0.0f, false, -60.0f, 0.0f, 0.0f },         // minus infinity
        ScaleCase { 0.1f, false, -60.0f, 0.0f, 2.0f / 3.0f },  // -20 dB
        ScaleCase { 1.0f, false, -64.0f, 6.0f, 64.0f / 70.0f },
        ScaleCase { 0.3f, true, -60.0f, 0.0f, 0.3f },
        ScaleCase { 1.5f, true, -60.0f, 0.0f, 1.0f },
        ScaleCase { -0.5f, true, -60.0f, 0.0f, 0.0f },
        ScaleCase { NAN, false, -60.0f, 0.0f, 0.0f }));

    TEST (ControlsVuMeter2, SegmentColoursAndCounts)
    {
        QvoVuMeter2 meter;
        const auto& defaults = meter.getSegmentColours();
        // The default is ten segments: indices 0 to 6 share one green, index 7 is the first
        // yellow, and index 9 is red.
        ASSERT_EQ (defaults.size(), 10);
        EXPECT_EQ (defaults[0].getARGB(), 0xFF00B200u);
        EXPECT_EQ (defaults[6].getARGB(), 0xFF00B200u);
        EXPECT_EQ (defaults[7].getARGB(), 0xFFCCCC00u);
        EXPECT_EQ (defaults[9].getARGB(), 0xFFFF0000u);

        // The colour list is rebuilt from three counts, so its size is their sum (3 + 2 + 1 = 6).
        // With the first two counts at zero every segment is red, which shows the last count is
        // the red one.
        meter.setSegments (3, 2, 1);
        EXPECT_EQ (meter.getSegmentColours().size(), 6);
        meter.setSegments (0, 0, 7);
        EXPECT_EQ (meter.getSegmentColours().size(), 7);
        EXPECT_EQ (meter.getSegmentColours()[0].getARGB(), 0xFFFF0000u);
    }

    TEST (ControlsVuMeter2, PartlyLitSegmentAtItsFraction)
    {
        QvoVuMeter2 meter;
        // Ten segments over 100 px makes each segment 10 px tall. A level of 0.55 is 5.5 segments:
        // segments 0 to 4 are fully lit, segment 5 is half lit and segment 6 is dark.
        meter.setSegments (10, 0, 0);
        meter.setBounds (0, 0, 10, 100);
        meter.setLevel (0.55f);
        const auto image = paintInto (meter);

        // Segments count from the bottom, and segment i is sampled at its middle row, 100 − 10i −
        // 5. For example, segment 0 is sampled at y 95.
        auto greenAt = [&] (int segment) { return (int) image.getPixelAt (5, 100 - segment * 10 - 5).getGreen(); };

        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (greenAt (i), 0xB2) << i;

        // Half of 0xB2 is 89; the tolerance of 2 absorbs blending.
        EXPECT_NEAR (greenAt (5), 0xB2 / 2, 2);
        EXPECT_EQ (greenAt (6), 0);

        // Reversed, the lit part starts at the top, so row 5 is lit and row 95 is dark.
        meter.setReversed (true);
        const auto reversed = paintInto (meter);
        EXPECT_EQ ((int) reversed.getPixelAt (5, 5).getGreen(), 0xB2);
        EXPECT_EQ ((int) reversed.getPixelAt (5, 95).getGreen(), 0);
    }

    TEST (ControlsVuMeter2, PeakHoldsForItsCountOfPaints)
    {
        QvoVuMeter2 meter;
        meter.setBounds (0, 0, 10, 100);
        meter.setHoldPeak (true);
        meter.setHoldTime (2);
        // Hold time is counted in paints, 30 per second, so 2 seconds gives 60.
        ASSERT_EQ (meter.getHoldCount(), 60);

        meter.setLevel (0.75f);
        paintInto (meter);
        // A level of 0.75 is 7.5 segments. The peak sits at the top of the seventh whole segment
        // (index 6): 100 − 70 = 30.
        EXPECT_FLOAT_EQ (meter.getPeakY(), 100.0f - 7.0f * 10.0f);
        EXPECT_EQ (meter.getPeakColour().getARGB(), 0xFF00B200u);   // segment 6

        meter.setLevel (0.0f);

        // The first paint already counted. Paints 2 to 60 keep the peak, and the 61st drops it to
        // −1, meaning no peak.
        for (int paints = 2; paints <= 60; ++paints)
            paintInto (meter);

        EXPECT_GE (meter.getPeakY(), 0.0f);
        paintInto (meter);   // the 61st paint
        EXPECT_FLOAT_EQ (meter.getPeakY(), -1.0f);
    }

    TEST (ControlsVuMeter2, ReversedMeterNeverHoldsAPeak)
    {
        QvoVuMeter2 meter;
        meter.setBounds (0, 0, 10, 100);
        meter.setHoldPeak (true);
        meter.setReversed (true);
        meter.setLevel (0.9f);
        paintInto (meter);
        // A reversed meter records no peak even with hold enabled, so getPeakY stays at −1.
        EXPECT_FLOAT_EQ (meter.getPeakY(), -1.0f);
    }

    TEST (ControlsVuMeter2, HoldTimeTable)
    {
        QvoVuMeter2 meter;
        // Seconds are held to 1..10 and then multiplied by 30. So 0 and −4 give 30, and 25 gives
        // 300.
        struct { int seconds, count; } cases[] = { { 0, 30 }, { -4, 30 }, { 1, 30 }, { 2, 60 }, { 10, 300 }, { 25, 300 } };

        for (const auto& c : cases)
        {
            meter.setHoldTime (c.seconds);
            EXPECT_EQ (meter.getHoldCount(), c.count) << c.seconds;
        }
    }

    TEST (ControlsVuMeter3, OrientationsFillFromTheirStart)
    {
        struct Case { int orientation; juce::Point<int> lit, unlit; };
        // The orientations 0 to 3 fill from the bottom, left, top and right. A level of 0.25
        // lights 25 px of 100, so the pixel 50 px in lies beyond the fill.
        const Case cases[] = {
            { 0, { 5, 95 }, { 5, 50 } },
            { 1, { 5, 5 }, { 50, 5 } },
            { 2, { 5, 5 }, { 5, 50 } },
            { 3, { 95, 5 }, { 50, 5 } },
        };

        for (const auto& c : cases)
        {
            QvoVuMeter3 meter;
            meter.setOrientation (c.orientation);
            // With gradients and outline turned off, the bar and background are flat colours that
            // can be compared exactly.
            meter.setDrawGradients (false);
            meter.setDrawOutline (false);
            meter.setBounds (0, 0, 100, 100);
            meter.setLevel (0.25f);
            const auto image = paintInto (meter);

            // Green at the start of the bar, background beyond the level.
            EXPECT_EQ (image.getPixelAt (c.lit.x, c.lit.y), juce::Colour (0xFF008000)) << c.orientation;
            EXPECT_EQ (image.getPixelAt (c.unlit.x, c.unlit.y), juce::Colour (0xFF555555)) << c.orientation;
        }
    }

    TEST (ControlsVuMeter3, ZonesFollowTheLevelsOfTheLastResize)
    {
        QvoVuMeter3 meter;
        meter.setDrawGradients (false);
        meter.setRange (-60.0f, 0.0f);
        meter.setRedLevel (-6.0f);
        meter.setYellowLevel (-30.0f);
        // With 100 px over −60..0 dB, row y stands for −0.6·y dB. Row 5 is −3 dB, row 30 is −18 dB
        // and row 80 is −48 dB.
        meter.setBounds (0, 0, 10, 100);

        const auto& zones = meter.getZonePicture();
        EXPECT_EQ (zones.getPixelAt (5, 5), juce::Colour (0xFFFF0000));    // above -6 dB
        EXPECT_EQ (zones.getPixelAt (5, 30), juce::Colour (0xFFFFFF00));   // -18 dB
        EXPECT_EQ (zones.getPixelAt (5, 80), juce::Colour (0xFF008000));   // -48 dB

        // Changing a level does not rebuild the picture; only the next resize does. After it, row
        // 30 (about −18 dB) is above the new red level of −40.
        meter.setRedLevel (-40.0f);
        EXPECT_EQ (meter.getZonePicture().getPixelAt (5, 30), juce::Colour (0xFFFFFF00));
        meter.setBounds (0, 0, 10, 101);
        EXPECT_EQ (meter.getZonePicture().getPixelAt (5, 30), juce::Colour (0xFFFF0000));
    }

    TEST (ControlsVuMeter3, PeakMarkerTakesTheZoneColourAndExpires)
    {
        QvoVuMeter3 meter;
        meter.setDrawGradients (false);
        meter.setHoldPeak (true);
        meter.setHoldTime (1);
        meter.setBounds (0, 0, 10, 70);   // -64..+6 dB: one pixel per dB
        meter.setLevel (67.0f / 70.0f);   // +3 dB: the marker sits a pixel below the level, in the red
        paintInto (meter);

        EXPECT_GT (meter.getPeakPosition(), 0.0f);
        EXPECT_EQ (meter.getPeakColour(), juce::Colour (0xFFFF0000));

        // The hold time (one second: 30 refreshes of the display) runs by the refreshes
        // that set the level, painted or not: a marker held over a resting bar asks for no
        // paint until it goes.
        for (int refresh = 1; refresh <= 30; ++refresh)
        {
            // Each setLevel counts as one refresh of the hold. Only the first one moves the bar,
            // so only it asks for a paint.
            meter.setLevel (0.0f);
            if (refresh == 1)
            {
                EXPECT_TRUE (meter.needsRepaint()) << "the bar fell";
                paintInto (meter);
            }
            else
                EXPECT_FALSE (meter.needsRepaint()) << "refresh " << refresh << ": nothing it shows changed";
        }
        EXPECT_GT (meter.getPeakPosition(), 0.0f);

        // The 31st refresh ends the 30-refresh hold; the paint that follows clears the marker to
        // 0.
        meter.setLevel (0.0f);
        EXPECT_TRUE (meter.needsRepaint()) << "the marker's hold time is over";
        paintInto (meter);
        EXPECT_FLOAT_EQ (meter.getPeakPosition(), 0.0f);
        // With the bar and the marker both at rest, a further refresh changes nothing shown.
        meter.setLevel (0.0f);
        EXPECT_FALSE (meter.needsRepaint());
    }

    TEST (ControlsNeedleMeter, LevelPicksTheFrameUnclamped)
    {
        // With 5 frames the frame is the level × 4, truncated and not clamped. So 0.5 gives 2,
        // 0.99 gives 3 and 1.5 gives 6, which is past frame 4, so nothing is drawn.
        NeedleVuMeter meter ({}, ControlsTest::numberedStrip (10, 10, 5), 5);
        meter.setSize (10, 10);

        meter.setLevel (0.5f);
        EXPECT_EQ (ControlsTest::frameShownAt (meter), 2);
        meter.setLevel (0.99f);
        EXPECT_EQ (ControlsTest::frameShownAt (meter), 3);
        meter.setLevel (1.5f);
        EXPECT_EQ (meter.getCurrentFrame(), 6);
        EXPECT_EQ (ControlsTest::frameShownAt (meter), -1);   // beyond the strip: no needle

        // A frame count of 0 behaves as a single frame, so every level shows frame 0.
        NeedleVuMeter noFrames ({}, ControlsTest::numberedStrip (10, 10, 1), 0);
        noFrames.setSize (10, 10);
        noFrames.setLevel (1.0f);
        EXPECT_EQ (ControlsTest::frameShownAt (noFrames), 0);
    }

    TEST (ControlsAnimation, PositionIsClampedToTheStrip)
    {
        ImgAnimation animation (ControlsTest::numberedStrip (10, 10, 73), 73);
        animation.setSize (10, 10);

        // The position is clamped to 0..1, multiplied by 72 and truncated. For example, 0.5 gives
        // 36 and 1.7 gives 72.
        struct { float position; int frame; } cases[] = { { -0.2f, 0 }, { 0.0f, 0 }, { 0.5f, 36 }, { 1.0f, 72 }, { 1.7f, 72 } };

        for (const auto& c : cases)
        {
            animation.setPosition (c.position);
            EXPECT_EQ (ControlsTest::frameShownAt (animation), c.frame) << c.position;
        }

        // The drawbar view background: t / 3 - 0.3333 picks frame t - 1.
        ImgAnimation views (ControlsTest::numberedStrip (10, 10, 4), 4);
        views.setSize (10, 10);

        for (int t = 1; t <= 4; ++t)
        {
            // Here (t/3 − 0.3333)·3 = t − 0.9999, which truncates to t − 1. For t = 4 the position
            // is 1.00003, which clamps to 1 and still gives frame 3.
            views.setPosition ((float) ((double) t / 3.0 - 0.3333));
            EXPECT_EQ (views.getCurrentFrame(), t - 1) << t;
        }
    }

    TEST (ControlsMeterScale, HugeValuesAreLimitedBeforeTheyBecomeFrames)
    {
        // Converted to an integer first, these used to overflow and show frame 0.
        ImgAnimation animation (ControlsTest::numberedStrip (10, 10, 73), 73);
        animation.setSize (10, 10);
        NeedleVuMeter meter ({}, ControlsTest::numberedStrip (10, 10, 5), 5);
        meter.setSize (10, 10);

        // The animation clamps to its end frames. The needle meter does not clamp, so both signs
        // land outside its strip and no needle is drawn, rather than an index that wrapped into
        // range.
        struct { float value; int animationFrame, needleFrame; } cases[] = {
            { 1.0e9f, 72, -1 }, { 3.0e38f, 72, -1 }, { -1.0e9f, 0, -1 }, { -3.0e38f, 0, -1 },
        };

        for (const auto& c : cases)
        {
            animation.setPosition (c.value);
            EXPECT_EQ (animation.getCurrentFrame(), c.animationFrame) << c.value;
            meter.setLevel (c.value);
            EXPECT_EQ (ControlsTest::frameShownAt (meter), c.needleFrame) << c.value;
        }
    }

    TEST (ControlsAnimation, WithoutAnImageItIsBlack)
    {
        // With no image and no frames, the frame stays at 0 and the component paints opaque black.
        ImgAnimation animation ({}, 0);
        animation.setSize (4, 4);
        animation.setPosition (0.5f);
        EXPECT_EQ (animation.getCurrentFrame(), 0);
        EXPECT_EQ (paintInto (animation).getPixelAt (2, 2), juce::Colour (0xFF000000));
    }

    TEST (ControlsLed, BrightnessHasAFloor)
    {
        QvoRealisticLED led;
        EXPECT_FLOAT_EQ (led.getBrightness(), 0.4f);

        // Brightness is held to 0.4..1, and the default is the floor, 0.4.
        struct { float sent, kept; } cases[] = { { 0.0f, 0.4f }, { -1.0f, 0.4f }, { 0.7f, 0.7f }, { 3.0f, 1.0f } };

        for (const auto& c : cases)
        {
            led.setBrightness (c.sent);
            EXPECT_FLOAT_EQ (led.getBrightness(), c.kept) << c.sent;
        }

        // NaN is kept as the top value, 1.0, not the floor.
        led.setBrightness (NAN);
        EXPECT_FLOAT_EQ (led.getBrightness(), 1.0f);

        led.setColour (juce::Colour (0xFF00FF00));
        led.setBrightness (0.0f);
        // At the floor, the lamp colour derived from full green has a brightness of about 0.4.
        EXPECT_NEAR (led.lampColour().getBrightness(), 0.4f, 0.01f);

        // An "off" lamp still glows.
        led.setBounds (0, 0, 40, 40);
        const auto image = paintInto (led);
        EXPECT_GT (image.getPixelAt (20, 20).getGreen(), 60);
    }
}
