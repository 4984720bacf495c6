/*
 * Draws a vertical bar of coloured segments. setSegments builds one colour per segment, from the
 * bottom up. setLevel stores a clamped 0..1 level. paint lights the whole segments below the
 * level, the next one at partial opacity, and then an optional peak marker. paint alone records
 * paintedLevel and markerPainted, which needsRepaint compares against, and it also advances the
 * peak hold counter, so the hold time is counted in paints.
 */
#include "widgets/QvoVuMeter2.h"

#include "widgets/ColourShading.h"
#include "widgets/MeterScale.h"

#include <cmath>

QvoVuMeter2::QvoVuMeter2 (int)
{
    // The default is ten segments, bottom to top: seven green, two yellow and one red.
    setSegments (7, 2, 1);
}

QvoVuMeter2::~QvoVuMeter2() = default;

void QvoVuMeter2::setSegments (int green, int yellow, int red)
{
    // Clearing first makes each call replace the layout rather than extend it. A count of zero or
    // less adds no segments of that colour.
    segmentColours.clearQuick();

    auto add = [this] (int count, juce::Colour base, float brightness)
    {
        // Brightness is capped at 1, so the red's 1.1 becomes 1.0.
        const auto c = base.withBrightness (juce::jmin (1.0f, brightness));

        for (int i = 0; i < count; ++i)
            segmentColours.add (c);
    };

    add (green, juce::Colour (0xFF008000), 0.7f);
    add (yellow, juce::Colour (0xFFFFFF00), 0.8f);
    add (red, juce::Colour (0xFFFF0000), 1.1f);
}

void QvoVuMeter2::setBackgroundColour (juce::Colour c) { backgroundColour = c; }
void QvoVuMeter2::setLinearScale (bool linear)        { linearScale = linear; }
void QvoVuMeter2::setReversed (bool shouldBeReversed) { reversed = shouldBeReversed; }
void QvoVuMeter2::setHoldPeak (bool shouldHold)       { holdPeak = shouldHold; }
void QvoVuMeter2::setRoundedStyle (bool shouldRound)  { rounded = shouldRound; }

void QvoVuMeter2::setRange (float minimum, float maximum)
{
    dbMinimum = minimum;
    dbMaximum = maximum;
}

void QvoVuMeter2::setHoldTime (int seconds)
{
    // Example: 3 seconds gives 90 paints, 20 seconds gives 10 x 30 = 300, and 0 or a negative
    // value falls back to 30.
    holdCount = seconds >= 1 ? juce::jmin (seconds, 10) * refreshRate : refreshRate;
}

void QvoVuMeter2::setLevel (float newLevel)
{
    level = std::isnan (newLevel) ? 0.0f : juce::jlimit (0.0f, 1.0f, newLevel);
}

bool QvoVuMeter2::needsRepaint() const noexcept
{
    // The segment being lit shows the level in its opacity: a change of less than one
    // step of it in 128 is not worth a paint.
    const auto segments = (float) juce::jmax (1, segmentColours.size());
    // Example: with 10 segments, a change of 0.001 scores 0.01, which is at least 1/128 and
    // triggers a repaint, while 0.0005 scores 0.005 and does not. paintedLevel starts at -1, so
    // the first check is always true.
    return markerPainted || std::abs (level - paintedLevel) * segments >= 1.0f / 128.0f;
}

float QvoVuMeter2::levelForValue (float value) const
{
    return MeterScale::levelFromValue (value, linearScale, dbMinimum, dbMaximum);
}

void QvoVuMeter2::drawSegment (juce::Graphics& g, float y, float d, juce::Colour colour, float opacity) const
{
    const auto width = (float) getWidth();

    // Both styles fade with opacity. The square style also draws a 2-pixel background line along
    // the segment's top edge, which separates it from the segment above.
    if (rounded)
    {
        g.setColour (colour.withMultipliedAlpha (opacity));
        g.fillEllipse (1.0f, y, width - 2.0f, d - 2.0f);
    }
    else
    {
        g.setColour (colour.withMultipliedAlpha (opacity));
        g.fillRect (0.0f, y, width, d);
        g.setColour (backgroundColour.withMultipliedAlpha (opacity));
        g.drawLine (1.0f, y, width - 1.0f, y, 2.0f);
    }
}

void QvoVuMeter2::paint (juce::Graphics& g)
{
    g.setColour (backgroundColour);
    g.fillRect (getLocalBounds());
    g.setOpacity (1.0f);

    const int n = segmentColours.size();
    const auto height = (float) getHeight();
    // Recording the level here is what needsRepaint compares against.
    paintedLevel = level;
    markerPainted = false;

    if (n > 0)
    {
        const auto d = height / (float) n;
        const auto lit = (float) n * level;
        const int k = juce::jmin (n, (int) lit);
        // Example: n = 10 and level 0.37 give lit 3.7, k = 3 and fraction 0.7, so three full
        // segments are drawn and the fourth at 70% opacity. A level of 1 gives k = n, so there is
        // no partial segment.
        const auto fraction = lit - (float) k;

        // Segment 0 is at the bottom normally and at the top when reversed.
        auto segmentY = [&] (int i) { return reversed ? (float) i * d : height - (float) (i + 1) * d; };

        for (int i = 0; i < k; ++i)
            drawSegment (g, segmentY (i), d, segmentColours.getReference (i), 1.0f);

        if (k < n)
            drawSegment (g, segmentY (k), d, segmentColours.getReference (k), fraction);

        if (holdPeak && ! reversed)
        {
            if (level > peakLevel)
            {
                peakLevel = level;
                holdCounter = 0;
                // t counts the whole segments lit, and the marker covers segment t - 1. Example: n
                // = 10, height 200 and level 0.37 give t = 3, peakY = 140 and the colour of
                // segment 2.
                const int t = (int) (level * (float) n);
                peakY = height - (float) t * d;
                peakColour = segmentColours.getReference (juce::jmax (0, juce::jmin (t, n) - 1));
            }

            // A negative peakY means no held peak. markerPainted keeps needsRepaint true so that
            // the countdown keeps advancing, one step per paint.
            if (peakY >= 0.0f)
            {
                drawSegment (g, peakY, d, peakColour, 1.0f);
                markerPainted = true;
            }

            // Any higher level resets the counter above. After holdCount paints without one, the
            // marker is cleared.
            if (++holdCounter > holdCount)
            {
                holdCounter = 0;
                peakLevel = 0.0f;
                peakY = -1.0f;
            }
        }
    }

    g.setColour (ColourShading::lightened (backgroundColour));
    g.drawRect (getLocalBounds(), 1);
}
