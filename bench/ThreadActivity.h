#pragma once

#include <juce_core/juce_core.h>

#include <map>

/** CPU time and sleeps of each thread of a process, read from /proc: what the surface
    benchmark compares between two moments. CPU time is counted, not wall-clock speed,
    so other load on the machine changes the figures little. */
namespace ThreadActivity
{
    struct Sample
    {
        juce::String name;
        double cpuSeconds = 0.0;       // time on a core (schedstat, else utime + stime)
        juce::int64 voluntarySwitches = 0;   // each one a sleep that ended in a wake-up
    };

    using Snapshot = std::map<int, Sample>;   // by thread ID

    inline juce::String readSmallFile (const juce::String& path)
    {
        // /proc files report a length of 0: read them as streams.
        juce::FileInputStream in { juce::File (path) };
        return in.openedOk() ? in.readEntireStreamAsString() : juce::String();
    }

    inline Sample readThread (const juce::File& taskFolder)
    {
        Sample s;
        const auto path = taskFolder.getFullPathName();
        s.name = readSmallFile (path + "/comm").trim();

        const auto schedstat = juce::StringArray::fromTokens (readSmallFile (path + "/schedstat"), " ", {});
        if (schedstat.size() >= 1 && schedstat[0].containsOnly ("0123456789"))
        {
            s.cpuSeconds = (double) schedstat[0].getLargeIntValue() * 1.0e-9;
        }
        else
        {
            // Fields after the name in parentheses; utime and stime are the 14th and 15th.
            const auto stat = readSmallFile (path + "/stat");
            const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", {});
            if (fields.size() > 13)
                s.cpuSeconds = (double) (fields[11].getLargeIntValue() + fields[12].getLargeIntValue()) / 100.0;
        }

        for (auto& line : juce::StringArray::fromLines (readSmallFile (path + "/status")))
            if (line.startsWith ("voluntary_ctxt_switches:"))
                s.voluntarySwitches = line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();

        return s;
    }

    /** Every thread of the process (0 for this one). */
    inline Snapshot take (int pid = 0)
    {
        Snapshot snapshot;
        const juce::File tasks (pid == 0 ? juce::String ("/proc/self/task") : "/proc/" + juce::String (pid) + "/task");

        for (const auto& entry : juce::RangedDirectoryIterator (tasks, false, "*", juce::File::findDirectories))
        {
            const auto tid = entry.getFile().getFileName().getIntValue();
            if (tid > 0)
                snapshot[tid] = readThread (entry.getFile());
        }
        return snapshot;
    }

    /** What each thread did between two snapshots (threads present in both). */
    struct Change
    {
        juce::String name;
        double cpuSeconds = 0.0;
        juce::int64 wakeUps = 0;
    };

    inline std::map<int, Change> between (const Snapshot& before, const Snapshot& after)
    {
        std::map<int, Change> changes;
        for (const auto& [tid, a] : after)
        {
            const auto b = before.find (tid);
            if (b == before.end())
                continue;
            changes[tid] = { a.name, a.cpuSeconds - b->second.cpuSeconds, a.voluntarySwitches - b->second.voluntarySwitches };
        }
        return changes;
    }
}
