#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <unistd.h>

/** Points HOME (and with it the settings folder) at a fresh temporary folder for the
    lifetime of a test program, so that no test touches the real user's files, and
    TMPDIR (the framework's temporary folder, and the programs the tests start) at a
    folder inside it: test programs run side by side, and beside other runs of the suite
    on the same machine, and a temporary file or folder of a fixed or merely unused name
    would otherwise be one that another test program makes, fills or deletes at the same
    time. What must be shared by the whole machine names its place itself. */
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
        const auto temporary = folder.getChildFile ("tmp");
        temporary.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        setenv ("TMPDIR", temporary.getFullPathName().toRawUTF8(), 1);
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
