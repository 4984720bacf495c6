#pragma once

#include <juce_core/juce_core.h>

/** Where a file dialog starts and what a typed name becomes. A remembered folder that is
    gone (a removed drive, a desktop folder that was never made) would otherwise turn into
    the dialog's suggested file name; a name typed without an extension would be written
    without one and hidden from the matching import's filter. */
namespace ChooserLocations
{
    /** The remembered folder when it is an existing folder, else the home folder. */
    juce::File startFolder (const juce::String& rememberedFolder);

    /** The start folder with a suggested file name inside it (none when the name is
        empty). */
    juce::File startIn (const juce::String& rememberedFolder, const juce::String& fileName = {});

    /** A start location the framework's dialog reads as meant: an existing folder, or a
        file name inside an existing folder; anything else becomes the home folder. */
    juce::File usableStart (const juce::File& start);

    /** The start folder of a remembered file or folder (the script commands remember
        the script last opened): an existing file's folder, else as startFolder. */
    juce::File startFolderOfFileOrFolder (const juce::String& rememberedFileOrFolder);

    /** The extension of the first pattern ("*.xml;*.mid" gives ".xml"); empty when the
        pattern names none (such as "*"). */
    juce::String firstExtension (const juce::String& pattern);

    /** The chosen file with the pattern's extension added when its name has none. */
    juce::File withCommandExtension (const juce::File& chosen, const juce::String& pattern);
}
