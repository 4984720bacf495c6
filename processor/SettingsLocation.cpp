/*
 * Builds the folders where settings live under the user's application data folder; the standalone
 * uses its own folder only when that folder already exists.
 */
#include "processor/SettingsLocation.h"

namespace SettingsLocation
{
juce::String settingsFolderPath()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                            .getChildFile ("Velstrand")
                            .getChildFile ("ZW6-II");
    // The trailing separator lets callers append a file name directly.
    return folder.getFullPathName() + juce::File::getSeparatorString();
}

juce::File standaloneSettingsFolder()
{
    const auto own = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("ZW6-II");
    return own.isDirectory() ? own : juce::File (settingsFolderPath());
}
} // namespace SettingsLocation
