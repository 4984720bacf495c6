#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** Where a component's pixels lie on its window when nothing in the window draws over
    them: visible on a window, one pixel a unit all the way (no scale of the window or the desktop,
    no transform), no transparency or image cache on the way, inside each parent's
    bounds, and no visible later sibling of it or of any ancestor overlapping it.
    Whatever an ancestor paints over its children is not seen here: only for
    components whose ancestors paint nothing over them. */
namespace UncoveredOnWindow
{
    /** The component's top-left in its window's pixels, or nothing when the window may
        show anything else there. Message thread only. */
    std::optional<juce::Point<int>> topLeft (const juce::Component&);
}
