/*
 * Draws a continuous level bar over coloured zones. resized pre-renders the full-scale zones into
 * zonePicture. paint draws that picture, rotated half a turn for orientations 2 and 3, covers the
 * unlit part with the background colour, and adds a peak marker whose colour is sampled from the
 * picture. setLevel stores the level and also runs the peak hold countdown, so the hold time is
 * counted in setLevel calls and not in paints. needsRepaint compares against paintedLevel and
 * paintedPeak, which only paint updates.
 */
#include "widgets/QvoVuMeter3.h"

#include "widgets/ColourShading.h"
#include "widgets/MeterScale.h"

#include <cmath>

QvoVuMeter3::QvoVuMeter3 (int) {}

QvoVuMeter3::~QvoVuMeter3() = default;

void QvoVuMeter3::setRange (float minimum, float maximum)
{
    dbMinimum = minimum;
    dbMaximum = maximum;
}

void QvoVuMeter3::setRedLevel (float db)           { redLevel = db; }
void QvoVuMeter3::setYellowLevel (float db)        { yellowLevel = db; }
void QvoVuMeter3::setLinearScale (bool linear)     { linearScale = linear; }
void QvoVuMeter3::setOrientation (int o)           { orientation = o; }
void QvoVuMeter3::setHoldPeak (bool shouldHold)    { holdPeak = shouldHold; }
void QvoVuMeter3::setDrawGradients (bool g)        { drawGradients = g; }
void QvoVuMeter3::setDrawOutline (bool o)          { drawOutline = o; }

void QvoVuMeter3::setHoldTime (int seconds)
{
    // Example: 3 seconds gives 90 calls, which is three seconds at 30 calls a second. Zero or
    // negative falls back to 30.
    holdCount = seconds >= 1 ? juce::jmin (seconds, 10) * refreshRate : refreshRate;
}

void QvoVuMeter3::setColours (juce::Colour red, juce::Colour yellow, juce::Colour green, juce::Colour background)
{
    redColour = red;
    yellowColour = yellow;
    greenColour = green;
    backgroundColour = background;
}

void QvoVuMeter3::setLevel (float newLevel)
{
    level = std::isnan (newLevel) ? 0.0f : juce::jlimit (0.0f, 1.0f, newLevel);

    if (! holdPeak)
        return;

    // Any higher level raises the peak at once and restarts the countdown. Each call at or below
    // it counts one step, and after holdCount steps the peak drops to zero. A zero peak does not
    // count. With holding off, the peak is left untouched.
    if (level > peakLevel)
    {
        peakLevel = level;
        holdCounter = 0;
    }
    else if (peakLevel > 0.0f && ++holdCounter > holdCount)
    {
        holdCounter = 0;
        peakLevel = 0.0f;
    }
}

bool QvoVuMeter3::needsRepaint() const noexcept
{
    // A quarter of a unit of bar length is the smallest step the edge's shading shows.
    const auto length = (float) (orientation == 0 || orientation == 2 ? getHeight() : getWidth());
    const auto visible = [length] (float change) { return std::abs (change) * juce::jmax (1.0f, length) >= 0.25f; };
    return visible (level - paintedLevel) || (holdPeak && visible (peakLevel - paintedPeak));
}

float QvoVuMeter3::levelForValue (float value) const
{
    return MeterScale::levelFromValue (value, linearScale, dbMinimum, dbMaximum);
}

void QvoVuMeter3::fillZone (juce::Graphics& g, juce::Rectangle<float> zone, juce::Colour colour,
                            juce::Colour towards, juce::Point<float> from, juce::Point<float> to) const
{
    // The gradient runs from the zone's colour at `from` to a 35% blend towards `towards` at `to`.
    if (drawGradients)
        g.setGradientFill (juce::ColourGradient (colour, from, colour.interpolatedWith (towards, 0.35f), to, false));
    else
        g.setColour (colour);

    g.fillRect (zone);
}

void QvoVuMeter3::resized()
{
    const auto width = getWidth(), height = getHeight();

    // A component with no area keeps an empty picture. paint's peak colour lookup checks isValid
    // before sampling it.
    if (width <= 0 || height <= 0)
    {
        zonePicture = {};
        return;
    }

    zonePicture = juce::Image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (zonePicture);

    const auto w = (float) width, h = (float) height;
    const auto span = dbMaximum - dbMinimum;
    // fractionOf maps a dB value to its share of the range, and a zero span maps every value to 0.
    // Example: the range -64..6 (span 70) puts red at 0 dB at 64/70 ≈ 0.914 and yellow at -12 dB
    // at 52/70 ≈ 0.743.
    auto fractionOf = [&] (float db) { return span != 0.0f ? (db - dbMinimum) / span : 0.0f; };

    if (orientation == 0 || orientation == 2)
    {
        // The vertical zones are stacked downward: red from the top to yRed, yellow to yYellow,
        // then green. Example: with a 200 px height and the defaults, yRed ≈ 17.1 and yYellow ≈
        // 51.4.
        const auto yRed = h - fractionOf (redLevel) * h;
        const auto yYellow = h - fractionOf (yellowLevel) * h;

        fillZone (g, { 0.0f, 0.0f, w, yRed }, redColour, greenColour, { 0.0f, 0.0f }, { w, yRed });
        fillZone (g, { 0.0f, yRed, w, yYellow - yRed }, yellowColour, redColour, { 0.0f, yRed }, { w, yYellow - yRed });
        fillZone (g, { 0.0f, yYellow, w, h }, greenColour, yellowColour, { 0.0f, yYellow }, { w, h });
    }
    else
    {
        const auto xRed = fractionOf (redLevel) * w;
        const auto xYellow = fractionOf (yellowLevel) * w;

        // Each fill paints over the one before it, all starting from the left: red across
        // everything, then yellow up to xRed, then green up to xYellow. That leaves green, yellow
        // and red from left to right.
        fillZone (g, { 0.0f, 0.0f, w, h }, redColour, greenColour, { 0.0f, 0.0f }, { w, h });
        fillZone (g, { 0.0f, 0.0f, xRed, h }, yellowColour, redColour, { 0.0f, 0.0f }, { xRed, h });
        fillZone (g, { 0.0f, 0.0f, xYellow, h }, greenColour, yellowColour, { 0.0f, 0.0f }, { xYellow, h });
    }
}

void QvoVuMeter3::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto L = level;
    paintedLevel = level;
    paintedPeak = peakLevel;
    // The half turn about the centre turns the vertical picture upside down and mirrors the
    // horizontal one, for bars that grow top-down or right-to-left.
    const auto halfTurn = juce::AffineTransform::rotation (juce::MathConstants<float>::pi, w * 0.5f, h * 0.5f);

    g.setColour (backgroundColour);

    // Each case paints the unlit remainder over the zones with the background. Example for case 0:
    // h = 200 and level 0.25 cover y 0..150, leaving the bottom 50 px of zones showing.
    switch (orientation)
    {
        case 0:
            g.drawImageAt (zonePicture, 0, 0);
            g.setColour (backgroundColour);
            g.fillRect (0.0f, 0.0f, w, h - L * h);
            break;
        case 1:
            g.drawImageAt (zonePicture, 0, 0);
            g.setColour (backgroundColour);
            g.fillRect (L * w, 0.0f, w, h);
            break;
        case 2:
            g.drawImageTransformed (zonePicture, halfTurn);
            g.setColour (backgroundColour);
            g.fillRect (0.0f, L * h, w, h);
            break;
        case 3:
            g.drawImageTransformed (zonePicture, halfTurn);
            g.setColour (backgroundColour);
            g.fillRect (0.0f, 0.0f, w - L * w, h);
            break;
        default:
            break;
    }

    if (holdPeak)
    {
        // peakPosition is reset on every paint, and a value of 0 or less draws no marker.
        peakPosition = 0.0f;

        if (peakLevel > 0.0f)
        {
            const auto P = peakLevel;
            float gPos = 0.0f;
            juce::Point<int> pixel;

            switch (orientation)
            {
                // gPos is the marker's position along the bar. pixel is the matching point in the
                // unrotated picture, which gives the marker its colour. Example: case 0 with h =
                // 200 and a peak of 0.5 gives gPos = 101 and samples row 101. Case 2 gives gPos =
                // 97 and samples row 103.
                case 0:  gPos = h - h * P + 1.0f;                 pixel = { 0, (int) gPos }; break;
                case 1:  gPos = w * P - (markerThickness + 1.0f); pixel = { (int) gPos, 0 }; break;
                case 2:  gPos = h * P - (markerThickness + 1.0f); pixel = { 0, (int) (h - gPos) }; break;
                case 3:  gPos = w - w * P + 1.0f;                 pixel = { (int) (w - gPos), 0 }; break;
                default: break;
            }

            peakPosition = gPos;

            // Clamping keeps the sample inside the picture at full scale and near zero.
            if (zonePicture.isValid())
                peakColour = zonePicture.getPixelAt (juce::jlimit (0, zonePicture.getWidth() - 1, pixel.x),
                                                     juce::jlimit (0, zonePicture.getHeight() - 1, pixel.y));
        }

        // A peak near the bar's start can leave gPos at 0 or below, and then no marker is drawn.
        // Example: case 1 with w * P of 3 or less.
        if (peakPosition > 0.0f)
        {
            g.setColour (peakColour);

            if (orientation == 0 || orientation == 2)
                g.fillRect (0.0f, peakPosition, w, markerThickness);
            else if (orientation == 1 || orientation == 3)
                g.fillRect (peakPosition, 0.0f, markerThickness, h);
        }
    }

    if (drawOutline)
    {
        // The outline is made fully opaque whatever alpha the lightened colour has.
        g.setColour (ColourShading::lightened (backgroundColour).withAlpha ((juce::uint8) 255));
        g.drawRect (getLocalBounds(), 1);
    }
}
