#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

/** Points HOME (and with it the settings folder) at a fresh temporary folder for the
    lifetime of a test program, so that no test touches the real user's files. */
struct ScopedTestHome
{
    ScopedTestHome()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("zw6-test-home", {}, false);
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        unsetenv ("XDG_CONFIG_HOME");
        unsetenv ("XDG_DATA_HOME");
        unsetenv ("XDG_CACHE_HOME");
    }

    ~ScopedTestHome() { folder.deleteRecursively(); }

    juce::File folder;
};
