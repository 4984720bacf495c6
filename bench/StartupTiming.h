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
#include <valgrind/callgrind.h>
#include <vector>

/** How long a host waits for a plug-in to start in a new process: the bundle loaded
    (the host's scan of it), the first instance created, prepared and run once, then nine
    more, as hosts create one instance to scan and others to play, with the heap and the
    resident memory each instance takes. The second instance often reuses memory the
    first one freed, so what a further instance costs is given as the mean of instances
    2 to 10 and as the tenth's alone. Each measurement runs in a fresh process of this
    program (`--startup-child`), so that nothing loaded by an earlier measurement helps
    the next, both with the settings folder already in place (a later start) and with a
    home of its own where none is yet (a first-ever start). The child also counts the
    child processes the plug-in starts (by the signals their ends send): a sandboxing
    host forbids them. Under callgrind (--collect-atstart=no) the child collects the
    first instance alone. */
namespace StartupTiming
{
    /** Instances each start makes: the further ones' mean is taken over all but the first. */
    constexpr int instancesPerStart = 10;

    struct Figures
    {
        double loadMs = 0, firstMs = 0, secondMs = 0;
        int childProcesses = 0;
        /** Heap in use after each instance was made and prepared, beyond what was in use
            before it, in megabytes: the first one's (it includes what the module keeps
            once), the mean of instances 2 to 10, and the tenth's. */
        double firstMegabytes = 0, furtherMegabytes = 0, tenthMegabytes = 0;
        /** Resident memory of the process grown by each instance, in megabytes, the same
            three: the code and libraries the first one loads count in its own. */
        double firstResidentMegabytes = 0, furtherResidentMegabytes = 0, tenthResidentMegabytes = 0;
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
        CALLGRIND_TOGGLE_COLLECT;
        auto first = createAndRun();
        CALLGRIND_TOGGLE_COLLECT;
        const double firstMs = millisecondsSince (start);
        if (first == nullptr)
            return 1;

        // What the first instance goes on doing on threads of its own (a plug-in's request
        // over the network loads its libraries there) is the first instance's memory, not
        // the next one's: its figures are taken once the process's memory has settled.
        settle();
        const double firstBytes = heapInUse() - heap;
        const double firstResident = residentBytes() - resident;

        // Then the further instances, each measured once the memory has settled again, all
        // kept alive to the end as a session's are.
        std::vector<decltype (createAndRun())> further;
        double secondMs = 0, furtherBytes = 0, furtherResident = 0, tenthBytes = 0, tenthResident = 0;
        for (int n = 2; n <= instancesPerStart; ++n)
        {
            heap = heapInUse();
            resident = residentBytes();
            start = std::chrono::steady_clock::now();
            further.push_back (createAndRun());
            const double ms = millisecondsSince (start);
            if (further.back() == nullptr)
                return 1;
            settle();
            const double bytes = heapInUse() - heap, residentGrowth = residentBytes() - resident;
            if (n == 2)
                secondMs = ms;
            furtherBytes += bytes / (instancesPerStart - 1);
            furtherResident += residentGrowth / (instancesPerStart - 1);
            if (n == instancesPerStart)
                tenthBytes = bytes, tenthResident = residentGrowth;
        }

        std::printf ("startup %.3f %.3f %.3f %d %.3f %.3f %.3f %.3f %.3f %.3f\n", loadMs, firstMs, secondMs, childEnds.load(),
                     firstBytes / 1.0e6, furtherBytes / 1.0e6, tenthBytes / 1.0e6,
                     firstResident / 1.0e6, furtherResident / 1.0e6, tenthResident / 1.0e6);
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
            if (fields.size() < 10)
                return false;
            result = { fields[0].getDoubleValue(), fields[1].getDoubleValue(), fields[2].getDoubleValue(), fields[3].getIntValue(),
                       fields[4].getDoubleValue(), fields[5].getDoubleValue(), fields[6].getDoubleValue(),
                       fields[7].getDoubleValue(), fields[8].getDoubleValue(), fields[9].getDoubleValue() };
            return true;
        }
        return false;
    }

    inline double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    }

    /** Every measurement of every contender, by contender (empty when none could be made).
        `firstEver` is the first instance of a start with no settings folder yet, `first`
        the same with the folder in place; every other figure is of the later starts. */
    struct Comparison
    {
        std::vector<std::vector<double>> load, firstEver, first, second, firstMemory, furtherMemory, tenthMemory,
                                         firstResident, furtherResident, tenthResident;
        bool isEmpty() const noexcept { return first.empty(); }
    };

    /** Runs the contenders' starts in fresh processes, in turns, and prints the medians
        side by side, each against the last contender (the peer). `childArgumentsFor`
        gives the command line of a child measuring the contender of that index, with its
        settings folder in place, or in a new home of its own where there is none yet. */
    template <typename ArgumentsFor>
    Comparison compare (int rounds, const juce::StringArray& names, ArgumentsFor&& childArgumentsFor)
    {
        std::printf ("\nStart in a new process (medians of %d fresh processes each, in turns; a first-ever start in a home "
                     "with no settings folder, every other figure with the folder in place; instances 2 to %d made after the "
                     "first):\n", rounds, instancesPerStart);
        const int count = names.size();

        // One start of each first: the settings folder is written, the files are cached.
        for (int who = 0; who < count; ++who)
        {
            Figures warm;
            if (! measureInNewProcess (childArgumentsFor (who, false), warm))
            {
                std::printf ("  the %s start could not be measured\n", names[who].toRawUTF8());
                return {};
            }
        }

        Comparison c;
        for (auto* v : { &c.load, &c.firstEver, &c.first, &c.second, &c.firstMemory, &c.furtherMemory, &c.tenthMemory,
                         &c.firstResident, &c.furtherResident, &c.tenthResident })
            v->resize ((size_t) count);
        std::vector<int> children ((size_t) count, 0);
        for (int round = 0; round < rounds; ++round)
        {
            for (int turn = 0; turn < count; ++turn)
            {
                const auto who = (size_t) ((round + turn) % count);   // each goes first in turn
                Figures fresh, f;
                if (measureInNewProcess (childArgumentsFor ((int) who, true), fresh))
                {
                    c.firstEver[who].push_back (fresh.firstMs);
                    children[who] = std::max (children[who], fresh.childProcesses);
                }
                if (! measureInNewProcess (childArgumentsFor ((int) who, false), f))
                    continue;
                c.load[who].push_back (f.loadMs);
                c.first[who].push_back (f.firstMs);
                c.second[who].push_back (f.secondMs);
                c.firstMemory[who].push_back (f.firstMegabytes);
                c.furtherMemory[who].push_back (f.furtherMegabytes);
                c.tenthMemory[who].push_back (f.tenthMegabytes);
                c.firstResident[who].push_back (f.firstResidentMegabytes);
                c.furtherResident[who].push_back (f.furtherResidentMegabytes);
                c.tenthResident[who].push_back (f.tenthResidentMegabytes);
                children[who] = std::max (children[who], f.childProcesses);
            }
        }

        // Medians with the spread of the rounds.
        auto row = [&] (const char* what, const std::vector<std::vector<double>>& v, const char* unit)
        {
            std::printf ("  %-58s", what);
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
        row ("bundle load (the host's scan)", c.load, "ms");
        row ("first instance, first-ever start (no settings folder)", c.firstEver, "ms");
        row ("first instance, settings folder in place", c.first, "ms");
        row ("second instance (create + prepare + run)", c.second, "ms");
        row ("heap of the first instance", c.firstMemory, "MB");
        row ("heap of a further instance (mean of 2-10)", c.furtherMemory, "MB");
        row ("heap of the tenth instance", c.tenthMemory, "MB");
        row ("resident memory of the first instance", c.firstResident, "MB");
        row ("resident memory of a further instance (mean of 2-10)", c.furtherResident, "MB");
        row ("resident memory of the tenth instance", c.tenthResident, "MB");
        std::printf ("  child processes started:");
        for (int who = 0; who < count; ++who)
            std::printf ("  %s %d", names[who].toRawUTF8(), children[(size_t) who]);
        std::printf ("\n");
        std::fflush (stdout);
        return c;
    }
}
