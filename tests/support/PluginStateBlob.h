#pragma once

#include <juce_core/juce_core.h>

/** A plug-in state as the framework wraps the plug-in's XML text for a host: magic
    number, length, UTF-8 text, a zero byte. */
inline juce::MemoryBlock stateBlob (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    return out.getMemoryBlock();
}
