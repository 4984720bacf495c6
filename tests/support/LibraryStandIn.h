#pragma once

// A library hidden from the processes a test makes: an empty file of the library's name
// in a folder of its own, which the loader finds first (LD_LIBRARY_PATH) and cannot open,
// as on a computer where the library is broken. The death tests' children that run while
// it lives meet it; the variable is given back as it was when it goes.

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

class ScopedLibraryStandIn
{
public:
    ScopedLibraryStandIn (const juce::File& folder, const juce::String& libraryFileName)
    {
        folder.createDirectory();
        folder.getChildFile (libraryFileName).replaceWithText ({});
        if (const char* value = std::getenv ("LD_LIBRARY_PATH"))
            kept = value;
        setenv ("LD_LIBRARY_PATH", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedLibraryStandIn()
    {
        if (kept.has_value())
            setenv ("LD_LIBRARY_PATH", kept->c_str(), 1);
        else
            unsetenv ("LD_LIBRARY_PATH");
    }

    ScopedLibraryStandIn (const ScopedLibraryStandIn&) = delete;
    ScopedLibraryStandIn& operator= (const ScopedLibraryStandIn&) = delete;

private:
    std::optional<std::string> kept;
};

/** In a death test's child: ends the process with the step that went wrong. */
inline void requireStep (bool holds, int step, const juce::String& detail = {})
{
    if (holds)
        return;
    std::fprintf (stderr, "step %d failed %s\n", step, detail.toRawUTF8());
    std::fflush (stderr);
    std::_Exit (step);
}
