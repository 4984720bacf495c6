#pragma once

#include <juce_graphics/juce_graphics.h>

/** The outline of the notification bell: the body and the clapper as two closed
    sub-paths, non-zero winding, in a 24 x 24 box. */
juce::Path makeBellIcon();
