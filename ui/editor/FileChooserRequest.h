#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What one file command asks of its file dialog. */
struct FileChooserRequest
{
    juce::String title;
    /** Patterns separated by semicolons, e.g. "*.mid". */
    juce::String pattern;
    /** Save: a name may be typed and overwriting is confirmed; otherwise an existing file
        is opened. */
    bool saving = false;
    bool severalFiles = false;
    juce::File startLocation;

    int flags() const noexcept
    {
        if (saving)
            return juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                 | juce::FileBrowserComponent::warnAboutOverwriting;

        return juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
             | (severalFiles ? juce::FileBrowserComponent::canSelectMultipleItems : 0);
    }
};
