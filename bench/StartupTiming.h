#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <vector>

/** How long a host waits for a plug-in to start in a new process: the bundle loaded
    (the host's scan of it), the first instance created and prepared, then a second one,
    as hosts create one instance to scan and another to play. Each measurement runs in a
    fresh process of this program (`--startup-child`), with the settings folder already
    in place, so that nothing loaded by an earlier measurement helps the next. The child
    also counts the child processes the plug-in starts (by the signals their ends send):
    a sandboxing host forbids them. */
namespace StartupTiming
{
    struct Figures
    {
        double loadMs = 0, firstMs = 0, laterMs = 0;
        int childProcesses = 0;
    };

    inline std::atomic<int> childEnds { 0 };
    inline void countChildEnd (int) { ++childEnds; }

    inline double millisecondsSince (std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    }

    /** The child's side: measures one plug-in and prints its figures on one line. The
        format is made inside the measurement, since making it is part of what a host does
        to load a bundle (the LV2 format reads every installed bundle's description). */
    template <typename Format>
    int runChild (const juce::String& identifier, double sampleRate, int blockSize)
    {
        struct sigaction action {};
        action.sa_handler = countChildEnd;
        sigemptyset (&action.sa_mask);
        sigaction (SIGCHLD, &action, nullptr);

        auto start = std::chrono::steady_clock::now();
        Format format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, identifier);
        if (found.isEmpty())
            return 1;
        const double loadMs = millisecondsSince (start);

        auto createAndPrepare = [&]
        {
            juce::String error;
            auto instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
            if (instance != nullptr)
                instance->prepareToPlay (sampleRate, blockSize);
            return instance;
        };

        start = std::chrono::steady_clock::now();
        auto first = createAndPrepare();
        const double firstMs = millisecondsSince (start);

        start = std::chrono::steady_clock::now();
        auto later = createAndPrepare();
        const double laterMs = millisecondsSince (start);

        if (first == nullptr || later == nullptr)
            return 1;

        std::printf ("startup %.3f %.3f %.3f %d\n", loadMs, firstMs, laterMs, childEnds.load());
        std::fflush (stdout);
        return 0;
    }

    /** The parent's side: runs one child and reads its figures. */
    inline bool measureInNewProcess (const juce::StringArray& childArguments, Figures& result)
    {
        juce::ChildProcess child;
        if (! child.start (childArguments, juce::ChildProcess::wantStdOut))
            return false;
        const auto output = child.readAllProcessOutput();
        child.waitForProcessToFinish (60000);

        for (const auto& line : juce::StringArray::fromLines (output))
        {
            if (! line.startsWith ("startup "))
                continue;
            const auto fields = juce::StringArray::fromTokens (line.fromFirstOccurrenceOf ("startup ", false, false), " ", {});
            if (fields.size() < 4)
                return false;
            result = { fields[0].getDoubleValue(), fields[1].getDoubleValue(), fields[2].getDoubleValue(), fields[3].getIntValue() };
            return true;
        }
        return false;
    }

    inline double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    }

    /** Runs both plug-ins' starts in alternating fresh processes and prints the medians
        side by side. `childArgumentsFor` gives the command line of a child measuring
        "ours" or "peer". */
    template <typename ArgumentsFor>
    void compare (int rounds, const juce::String& peerName, ArgumentsFor&& childArgumentsFor)
    {
        std::printf ("\nStart in a new process (settings folder in place; medians of %d fresh processes each, in turns):\n", rounds);

        // One start of each first: the settings folder is written, the files are cached.
        Figures warm;
        if (! measureInNewProcess (childArgumentsFor ("ours"), warm))
        {
            std::printf ("  the ZW6-II start could not be measured\n");
            return;
        }
        if (! measureInNewProcess (childArgumentsFor ("peer"), warm))
        {
            std::printf ("  the %s start could not be measured\n", peerName.toRawUTF8());
            return;
        }

        std::vector<double> load[2], first[2], later[2];
        int children[2] = { 0, 0 };
        for (int round = 0; round < rounds; ++round)
        {
            for (int turn = 0; turn < 2; ++turn)
            {
                const int who = (round + turn) % 2;   // alternate which goes first
                Figures f;
                if (! measureInNewProcess (childArgumentsFor (who == 0 ? "ours" : "peer"), f))
                    continue;
                load[who].push_back (f.loadMs);
                first[who].push_back (f.firstMs);
                later[who].push_back (f.laterMs);
                children[who] = std::max (children[who], f.childProcesses);
            }
        }

        auto row = [&] (const char* what, std::vector<double>* v)
        {
            const double ours = median (v[0]), peer = median (v[1]);
            std::printf ("  %-44s ZW6-II %8.1f ms  %s %8.1f ms  ratio %.2f\n", what, ours, peerName.toRawUTF8(), peer,
                         peer > 0.0 ? ours / peer : 0.0);
        };
        row ("bundle load (the host's scan)", load);
        row ("first instance (create + prepare)", first);
        row ("later instance (create + prepare)", later);

        std::vector<double> total[2];
        for (int who = 0; who < 2; ++who)
            for (size_t i = 0; i < load[who].size(); ++i)
                total[who].push_back (load[who][i] + first[who][i]);
        row ("load + first instance", total);
        std::printf ("  child processes started: ZW6-II %d, %s %d\n", children[0], peerName.toRawUTF8(), children[1]);
        std::fflush (stdout);
    }
}
