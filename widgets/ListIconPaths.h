#pragma once

#include <juce_graphics/juce_graphics.h>

/** The small icons the list widgets draw, read from their embedded path data
    ("rollericon.path" and "selectionmark.path", framework path stream format). */
namespace ListIconPaths
{
    /** The roller box's icon: two arrows chasing each other round a circle. */
    juce::Path rollerIcon();

    /** The mark of the selected item in a combo box list: a tick. */
    juce::Path selectionMark();
}
