#pragma once

#include <juce_core/juce_core.h>

/** Where the program keeps its files on this platform. */
namespace SettingsLocation
{
    /** The settings folder, "Velstrand/ZW6-II" under the user's application data folder
        (~/.config here), as a path ending with the separator. */
    juce::String settingsFolderPath();

    /** The standalone program's own settings folder: "ZW6-II" directly under the
        application data folder when that exists, otherwise the settings folder. */
    juce::File standaloneSettingsFolder();
}
