#pragma once

#include <juce_graphics/juce_graphics.h>

/** An image compiled into the program, by its file name ("drawbar-white.png"): decoded
    once through the framework's image cache. A name without an embedded file, an empty
    file or bytes that are no image give a null image. Message thread. */
juce::Image loadEmbeddedImage (const juce::String& fileName);
