#pragma once

#include "standalone/StandaloneFilterApp.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

/** A fresh home folder for one run of the standalone program, and the settings file it
    leaves there. */
struct ProgramHome
{
    ProgramHome()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("zw6-standalone-home", {}, false);
        folder.createDirectory();
    }

    ~ProgramHome() { folder.deleteRecursively(); }

    juce::File config() const { return folder.getChildFile (".config"); }
    juce::File ownSettingsFolder() const { return config().getChildFile ("ZW6-II"); }
    juce::File sharedSettingsFolder() const { return config().getChildFile ("Velstrand").getChildFile ("ZW6-II"); }

    juce::File folder;
};

/** The standalone program's settings file, read as the program reads it. */
inline std::unique_ptr<juce::PropertiesFile> openSettings (const juce::File& file)
{
    return std::make_unique<juce::PropertiesFile> (file, QvoStandalone::StandaloneFilterApp::createSettingsOptions());
}
