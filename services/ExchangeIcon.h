#pragma once

#include <juce_graphics/juce_graphics.h>

/** One of the exchange's embedded button images ("upload_w128.png"), or an invalid image
    when the program holds none of that name. */
juce::Image loadExchangeIcon (const char* fileName);
