/*
 * Works out where a file dialog opens and what a typed name becomes. Every start path falls back
 * to the home folder when the remembered text is not absolute or no longer names an existing
 * folder. startIn and startFolderOfFileOrFolder route through startFolder, so that fallback is
 * applied in one place. firstExtension reads the first ";"-separated pattern, and
 * withCommandExtension adds it only to a name that has no extension.
 */
#include "ui/editor/ChooserLocations.h"

namespace ChooserLocations
{
juce::File startFolder (const juce::String& rememberedFolder)
{
    // A relative or empty string is never turned into a File; it goes straight to the home folder.
    if (juce::File::isAbsolutePath (rememberedFolder))
    {
        const juce::File folder (rememberedFolder);
        if (folder.isDirectory())
            return folder;
    }
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::File startIn (const juce::String& rememberedFolder, const juce::String& fileName)
{
    const auto folder = startFolder (rememberedFolder);
    return fileName.isEmpty() ? folder : folder.getChildFile (fileName);
}

juce::File usableStart (const juce::File& start)
{
    // A new file name passes when its parent exists, e.g. "/home/u/new.xml" when "/home/u" is a
    // folder.
    if (start != juce::File() && (start.isDirectory() || start.getParentDirectory().isDirectory()))
        return start;
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::File startFolderOfFileOrFolder (const juce::String& remembered)
{
    if (juce::File::isAbsolutePath (remembered))
    {
        const juce::File file (remembered);
        // An existing file gives its parent, which startFolder checks again; a folder or a missing
        // path is checked as it stands.
        if (file.existsAsFile())
            return startFolder (file.getParentDirectory().getFullPathName());
    }
    return startFolder (remembered);
}

juce::String firstExtension (const juce::String& pattern)
{
    const auto first = pattern.upToFirstOccurrenceOf (";", false, false).trim();
    if (! first.startsWith ("*."))
        return {};
    // substring (1) keeps the dot, so "*.xml" gives ".xml"; "*." gives "." and is refused below,
    // as is a wildcard such as "*.x*".
    const auto extension = first.substring (1);
    if (extension.length() < 2 || extension.containsAnyOf ("*?/\\"))
        return {};
    return extension;
}

juce::File withCommandExtension (const juce::File& chosen, const juce::String& pattern)
{
    const auto extension = firstExtension (pattern);
    // A name with any extension, even another one such as "song.mid" for "*.xml", is kept as
    // typed.
    if (extension.isEmpty() || chosen.getFileExtension().isNotEmpty())
        return chosen;
    // "/a/song" with "*.xml" becomes "/a/song.xml" in the same folder.
    return chosen.getSiblingFile (chosen.getFileName() + extension);
}
}
