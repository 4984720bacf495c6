#pragma once

#include "standalone/ProgramRunner.h"

#include <functional>

/** What the standalone program's display shows, read back from the X server as a user
    sees it, and the windows on it. */
namespace ProgramDisplay
{
/** The picture of an area of the screen; an invalid image when it could not be read. */
juce::Image grab (const ProgramRunner::StandaloneRun& run, juce::Rectangle<int> screenArea);

/** The share (0 to 1) of the pixels that differ between two pictures of one size, their
    alpha left aside (the display has none); 1 when they are not of one size. */
double difference (const juce::Image& a, const juce::Image& b);

/** Whether the area comes to show a picture for which the condition holds, asked again
    for a while (the program paints in its own time); false when it never does. */
bool eventuallyShows (const ProgramRunner::StandaloneRun& run, juce::Rectangle<int> screenArea,
                      const std::function<bool (const juce::Image&)>& condition, int boundMs = 20000);

/** The picture of the area once two readings in a row agree and it is not of one colour
    (painted and still); an invalid image when it never is. */
juce::Image stillPicture (const ProgramRunner::StandaloneRun& run, juce::Rectangle<int> screenArea, int boundMs = 20000);

/** The window on the program's display with this exact name, once it is shown; an empty
    id when none comes within the bound. */
ProgramRunner::WindowGeometry waitForWindowNamed (ProgramRunner::StandaloneRun& run, const juce::String& name, int boundMs = 20000);
} // namespace ProgramDisplay
