/*
 * Shows a fallback panel in place of the editor. missingLibraries joins the reasons the font and
 * picture libraries cannot be used into one text. The panel, at a fixed size, draws a mark and,
 * only when fonts work, writes that text. Font use is checked once in the constructor, so paint
 * never asks the library.
 */
#include "ui/editor/EditorUnavailable.h"

#include "cmake/lazy-libraries/LazyLibraries.h"

namespace
{
juce::String problemOf (LazyLibraries::Library library, const char* what)
{
    const auto why = LazyLibraries::whyUnusable (library);
    // An empty reason means the library is usable; its empty entry is then dropped by
    // removeEmptyStrings, so one failure gives a single text with no "; ".
    return why.empty() ? juce::String() : juce::String (what) + " " + juce::String::fromUTF8 (why.c_str());
}
}

juce::String EditorUnavailable::missingLibraries()
{
    juce::StringArray problems;
    problems.add (problemOf (LazyLibraries::Library::freetype, "the font library"));
    problems.add (problemOf (LazyLibraries::Library::png, "the picture library"));
    problems.removeEmptyStrings();
    return problems.joinIntoString ("; ");
}

EditorUnavailable::EditorUnavailable (juce::AudioProcessor& p, const juce::String& why)
    : juce::AudioProcessorEditor (p),
      reason (why),
      fontsUsable (LazyLibraries::whyUnusable (LazyLibraries::Library::freetype).empty())
{
    setOpaque (true);
    setSize (716, 537);
}

void EditorUnavailable::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff16130f));
    // The 72-pixel mark sits centred at the top of the area inset by 48, so the text, trimmed 96
    // from the top, starts below it.
    const auto area = getLocalBounds().reduced (48);

    // A mark that needs no font: a ring with a bar across it.
    const auto mark = area.withSizeKeepingCentre (72, 72).withY (area.getY()).toFloat();
    g.setColour (juce::Colour (0xffc8c0b0));
    g.drawEllipse (mark.reduced (3.0f), 6.0f);
    g.fillRect (mark.withSizeKeepingCentre (mark.getWidth() - 24.0f, 8.0f));

    // Without fonts, only the mark is drawn.
    if (! fontsUsable)
        return;

    g.setFont (juce::Font (16.0f));
    g.drawFittedText ("The editor cannot open on this computer: " + reason
                          + ".\nThe organ plays on; its sound, programs and settings are not affected.",
                      area.withTrimmedTop (96), juce::Justification::centredTop, 12);
}
