#pragma once

#include <juce_graphics/juce_graphics.h>

/** The busy icon of the loudness map: a cog wheel with 16 teeth and a hole, one closed
    outline around the rim and one inside, non-zero winding, in a 24 x 24 box. */
juce::Path makeCogIcon();
