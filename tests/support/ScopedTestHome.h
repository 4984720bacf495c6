#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <unistd.h>

/** Points HOME (and with it the settings folder) at a fresh temporary folder for the
    lifetime of a test program, so that no test touches the real user's files. */
struct ScopedTestHome
{
    ScopedTestHome()
    {
        // A child that a death test starts again from main shares its parent's home.
        if (auto* inherited = getenv ("ZW6_TEST_HOME"))
        {
            setenv ("HOME", inherited, 1);
            owned = false;
            return;
        }

        // Test programs run in parallel: the process ID keeps their homes apart.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("zw6-test-home-" + juce::String ((int) getpid()), {}, false);
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        setenv ("ZW6_TEST_HOME", folder.getFullPathName().toRawUTF8(), 1);
        unsetenv ("XDG_CONFIG_HOME");
        unsetenv ("XDG_DATA_HOME");
        unsetenv ("XDG_CACHE_HOME");
    }

    ~ScopedTestHome()
    {
        if (owned)
            folder.deleteRecursively();
    }

    juce::File folder;
    bool owned = true;
};
