#pragma once

#include <juce_core/juce_core.h>

/** The page files of one web view: a folder of its own inside this user's contents
    folder (which is closed to other users), one file per page, all deleted with it. */
class WebPageFolder
{
public:
    /** A new, not yet created folder inside `contentsFolder`. */
    explicit WebPageFolder (const juce::File& contentsFolder);
    ~WebPageFolder();

    /** Writes the text as UTF-8 (no byte-order mark, line feeds as CR LF) to a new file
        named by a random UUID + ".html", through a hidden temporary file beside it.
        Returns the file, or no file when the folder or the file could not be made. */
    juce::File writePage (const juce::String& text);

    juce::File getFolder() const { return folder; }
    const juce::Array<juce::File>& getFiles() const noexcept { return files; }

private:
    juce::File folder;
    juce::Array<juce::File> files;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebPageFolder)
};
