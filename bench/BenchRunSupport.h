#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <ctime>

/** What both benchmark programs need around their runs. */
namespace BenchRunSupport
{
    /** CPU time of the calling thread, in seconds: the real-time factors are measured
        against it, so other load on the machine counts less. */
    inline double threadCpuSeconds()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
    }

    /** Points HOME at a fresh temporary folder for the run, so that the instrument's
        settings files never touch the user's. */
    struct TemporaryHome
    {
        TemporaryHome()
        {
            char pattern[] = "/tmp/zw6-bench-home-XXXXXX";
            if (mkdtemp (pattern) != nullptr)
            {
                folder = pattern;
                setenv ("HOME", pattern, 1);
                unsetenv ("XDG_CONFIG_HOME");
            }
        }

        ~TemporaryHome()
        {
            if (folder.isNotEmpty())
                juce::File (folder).deleteRecursively();
        }

        juce::String folder;
    };
}
