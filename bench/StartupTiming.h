#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

/** How long a host waits for a plug-in to start in a new process: the bundle loaded
    (the host's scan of it), the first instance created, prepared and run once, then a
    second one, as hosts create one instance to scan and another to play, with the heap
    and the resident memory each instance takes. Each measurement runs in a fresh process of this program (`--startup-child`),
    with the settings folder already in place, so that nothing loaded by an earlier
    measurement helps the next. The child also counts the child processes the plug-in
    starts (by the signals their ends send): a sandboxing host forbids them. */
namespace StartupTiming
{
    struct Figures
    {
        double loadMs = 0, firstMs = 0, laterMs = 0;
        int childProcesses = 0;
        /** Heap in use after each instance was made and prepared, beyond what was in use
            before it, in megabytes (the first one's includes what the module keeps once). */
        double firstMegabytes = 0, laterMegabytes = 0;
        /** Resident memory of the process grown by each instance, in megabytes: the code
            and libraries the first one loads count here, and every page it touched. */
        double firstResidentMegabytes = 0, laterResidentMegabytes = 0;
    };

    /** Bytes of the process resident in memory. */
    inline double residentBytes()
    {
        long pages = 0, resident = 0;
        if (auto* f = std::fopen ("/proc/self/statm", "r"))
        {
            if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
                resident = 0;
            std::fclose (f);
        }
        return (double) resident * (double) sysconf (_SC_PAGESIZE);
    }

    /** Bytes of the C heap in use, the large blocks it maps on their own included. */
    inline double heapInUse()
    {
        const auto info = mallinfo2();
        return (double) info.uordblks + (double) info.hblkhd;
    }

    inline std::atomic<int> childEnds { 0 };
    inline void countChildEnd (int) { ++childEnds; }

    /** Waits until the process's resident memory and heap have not changed for a quarter
        of a second (at most ten seconds). */
    inline void settle()
    {
        const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        double lastResident = residentBytes(), lastHeap = heapInUse();
        int steady = 0;
        while (steady < 5 && std::chrono::steady_clock::now() < giveUpAt)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
            const double r = residentBytes(), h = heapInUse();
            steady = (r == lastResident && h == lastHeap) ? steady + 1 : 0;
            lastResident = r;
            lastHeap = h;
        }
    }

    inline double millisecondsSince (std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    }

    /** The child's side: measures one start and prints its figures on one line. `load`
        finds the plug-in as a host's scan does (false when it is not there);
        `createAndRun` makes one instance, prepares it and runs its first block, and
        returns it (nullptr when it failed), kept until the end. */
    template <typename Load, typename CreateAndRun>
    int measureChild (Load&& load, CreateAndRun&& createAndRun)
    {
        struct sigaction action {};
        action.sa_handler = countChildEnd;
        sigemptyset (&action.sa_mask);
        sigaction (SIGCHLD, &action, nullptr);

        auto start = std::chrono::steady_clock::now();
        if (! load())
            return 1;
        const double loadMs = millisecondsSince (start);

        auto heap = heapInUse();
        auto resident = residentBytes();
        start = std::chrono::steady_clock::now();
        auto first = createAndRun();
        const double firstMs = millisecondsSince (start);

        // What the first instance goes on doing on threads of its own (a plug-in's request
        // over the network loads its libraries there) is the first instance's memory, not
        // the next one's: its figures are taken once the process's memory has settled.
        settle();
        const double firstBytes = heapInUse() - heap;
        const double firstResident = residentBytes() - resident;

        heap = heapInUse();
        resident = residentBytes();
        start = std::chrono::steady_clock::now();
        auto later = createAndRun();
        const double laterMs = millisecondsSince (start);
        const double laterBytes = heapInUse() - heap;
        const double laterResident = residentBytes() - resident;

        if (first == nullptr || later == nullptr)
            return 1;

        std::printf ("startup %.3f %.3f %.3f %d %.3f %.3f %.3f %.3f\n", loadMs, firstMs, laterMs, childEnds.load(),
                     firstBytes / 1.0e6, laterBytes / 1.0e6, firstResident / 1.0e6, laterResident / 1.0e6);
        std::fflush (stdout);
        return 0;
    }

    /** One start through the framework's hosting. The format is made inside the
        measurement, since making it is part of what a host does to load a bundle (the LV2
        format reads every installed bundle's description). */
    template <typename Format>
    int runChild (const juce::String& identifier, double sampleRate, int blockSize)
    {
        std::unique_ptr<Format> format;
        juce::OwnedArray<juce::PluginDescription> found;
        return measureChild ([&]
        {
            format = std::make_unique<Format>();
            format->findAllTypesForFile (found, identifier);
            return ! found.isEmpty();
        },
        [&]
        {
            juce::String error;
            auto instance = format->createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
            if (instance != nullptr)
            {
                instance->prepareToPlay (sampleRate, blockSize);
                // The first block: what a plug-in leaves to its first run counts as well.
                juce::AudioBuffer<float> buffer (juce::jmax (2, instance->getTotalNumOutputChannels(), instance->getTotalNumInputChannels()), blockSize);
                buffer.clear();
                juce::MidiBuffer midi;
                instance->processBlock (buffer, midi);
            }
            return instance;
        });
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
            if (fields.size() < 8)
                return false;
            result = { fields[0].getDoubleValue(), fields[1].getDoubleValue(), fields[2].getDoubleValue(), fields[3].getIntValue(),
                       fields[4].getDoubleValue(), fields[5].getDoubleValue(), fields[6].getDoubleValue(), fields[7].getDoubleValue() };
            return true;
        }
        return false;
    }

    inline double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    }

    /** Every measurement of every contender, by contender (empty when none could be made). */
    struct Comparison
    {
        std::vector<std::vector<double>> load, first, later, firstMemory, laterMemory, firstResident, laterResident;
        bool isEmpty() const noexcept { return first.empty(); }
    };

    /** Runs the contenders' starts in fresh processes, in turns, and prints the medians
        side by side, each against the last contender (the peer). `childArgumentsFor`
        gives the command line of a child measuring the contender of that index. */
    template <typename ArgumentsFor>
    Comparison compare (int rounds, const juce::StringArray& names, ArgumentsFor&& childArgumentsFor)
    {
        std::printf ("\nStart in a new process (settings folder in place; medians of %d fresh processes each, in turns):\n", rounds);
        const int count = names.size();

        // One start of each first: the settings folder is written, the files are cached.
        for (int who = 0; who < count; ++who)
        {
            Figures warm;
            if (! measureInNewProcess (childArgumentsFor (who), warm))
            {
                std::printf ("  the %s start could not be measured\n", names[who].toRawUTF8());
                return {};
            }
        }

        std::vector<std::vector<double>> load ((size_t) count), first ((size_t) count), later ((size_t) count),
                                         firstMemory ((size_t) count), laterMemory ((size_t) count), total ((size_t) count),
                                         firstResident ((size_t) count), laterResident ((size_t) count);
        std::vector<int> children ((size_t) count, 0);
        for (int round = 0; round < rounds; ++round)
        {
            for (int turn = 0; turn < count; ++turn)
            {
                const auto who = (size_t) ((round + turn) % count);   // each goes first in turn
                Figures f;
                if (! measureInNewProcess (childArgumentsFor ((int) who), f))
                    continue;
                load[who].push_back (f.loadMs);
                first[who].push_back (f.firstMs);
                later[who].push_back (f.laterMs);
                total[who].push_back (f.loadMs + f.firstMs);
                firstMemory[who].push_back (f.firstMegabytes);
                laterMemory[who].push_back (f.laterMegabytes);
                firstResident[who].push_back (f.firstResidentMegabytes);
                laterResident[who].push_back (f.laterResidentMegabytes);
                children[who] = std::max (children[who], f.childProcesses);
            }
        }

        // Medians with the spread of the rounds.
        auto row = [&] (const char* what, const std::vector<std::vector<double>>& v, const char* unit)
        {
            std::printf ("  %-44s", what);
            const double peer = median (v.back());
            for (int who = 0; who < count; ++who)
            {
                const auto& w = v[(size_t) who];
                const auto [low, high] = std::minmax_element (w.begin(), w.end());
                std::printf ("  %s %7.1f [%.1f-%.1f] %s", names[who].toRawUTF8(), median (w),
                             w.empty() ? 0.0 : *low, w.empty() ? 0.0 : *high, unit);
            }
            for (int who = 0; who + 1 < count; ++who)
                std::printf ("  ratio %.2f", peer > 0.0 ? median (v[(size_t) who]) / peer : 0.0);
            std::printf ("\n");
        };
        row ("bundle load (the host's scan)", load, "ms");
        row ("first instance (create + prepare + run)", first, "ms");
        row ("later instance (create + prepare + run)", later, "ms");
        row ("load + first instance", total, "ms");
        row ("heap of the first instance", firstMemory, "MB");
        row ("heap of a later instance", laterMemory, "MB");
        row ("resident memory of the first instance", firstResident, "MB");
        row ("resident memory of a later instance", laterResident, "MB");
        std::printf ("  child processes started:");
        for (int who = 0; who < count; ++who)
            std::printf ("  %s %d", names[who].toRawUTF8(), children[(size_t) who]);
        std::printf ("\n");
        std::fflush (stdout);
        return { load, first, later, firstMemory, laterMemory, firstResident, laterResident };
    }
}
