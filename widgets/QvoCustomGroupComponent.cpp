/*
 * Chooses a style once from a style text and paints the group in it. Style 0 leaves all drawing to
 * the framework's group component; styles 1 and 2 draw a rounded panel with a 20-pixel title band
 * at its top and the title inside the band.
 */
#include "widgets/QvoCustomGroupComponent.h"

#include "widgets/ColourShading.h"

QvoCustomGroupComponent::QvoCustomGroupComponent (const juce::String& name, const juce::String& title,
                                                  const juce::String& styleText)
    : juce::GroupComponent (name, title), style (styleFromText (styleText))
{
}

QvoCustomGroupComponent::~QvoCustomGroupComponent() = default;

int QvoCustomGroupComponent::styleFromText (const juce::String& styleText)
{
    // Checked first, so a text with both "Framed" and "Filled" gives 1.
    if (styleText.contains ("Custom") || styleText.contains ("Filled"))
        return 1;

    if (styleText.contains ("Framed"))
        return 2;

    return 0;
}

void QvoCustomGroupComponent::paint (juce::Graphics& g)
{
    if (style != 1 && style != 2)
    {
        juce::GroupComponent::paint (g);
        return;
    }

    const auto width = (float) getWidth(), height = (float) getHeight();
    const auto o = findColour (juce::GroupComponent::outlineColourId);
    const auto t = findColour (juce::GroupComponent::textColourId);
    // The band and the frame lines share this colour, taken from the text colour.
    const auto c = ColourShading::contrasting (t, 0.65f);

    if (style == 1)
    {
        g.setColour (o);
        g.fillRoundedRectangle (0.0f, 0.0f, width, height, 10.0f);
    }
    else
    {
        g.setColour (c);
        g.drawRoundedRectangle (0.0f, 0.0f, width, height, 10.0f, 2.0f);
        // A second, tighter-cornered line one pixel in thickens the frame.
        g.drawRoundedRectangle (1.0f, 1.0f, juce::jmax (0.0f, width - 2.0f), juce::jmax (0.0f, height - 2.0f), 5.0f, 2.0f);
    }

    juce::Path band;
    // A band rounded at the top; the added rectangle squares off its lower half, so the bottom
    // edge is flat.
    band.addRoundedRectangle (0.0f, 0.0f, width, 20.0f, 10.0f);
    band.addRectangle (0.0f, 10.0f, width, 10.0f);
    g.setColour (c);
    g.fillPath (band);

    g.setFont (15.0f);
    // The title is drawn fully opaque whatever the text colour's alpha.
    g.setColour (t.withAlpha ((juce::uint8) 255));

    const auto titleJustification = getTextLabelPosition();

    // Centred titles use the whole width; others start 10 pixels in, clear of the rounded corner.
    if (titleJustification.testFlags (juce::Justification::horizontallyCentred))
        g.drawFittedText (getText(), 0, 0, getWidth(), 20, titleJustification, 1);
    else
        g.drawFittedText (getText(), 10, 0, juce::jmax (0, getWidth() - 10), 20, titleJustification, 1);
}
