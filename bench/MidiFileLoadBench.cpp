// What loading a MIDI file costs the message thread, for the files that used to freeze
// it: one key struck again and again without a note-off (100,000, 300,000 and 1,000,000
// note-ons, and 10,000,000 for a 30 MB file under the size cap), 31 MB of controller
// changes, and 3 MB each of ticks whose order is sorted out, of keys held across the
// whole file and of many tracks. Each file is loaded in a process of its own, by each
// road: the reader alone, the player's load, and the MIDI page's (the player's load, the
// file read again and its overview drawn on a voice monitor). The figures: the time the
// load took (wall clock, the thread does nothing else; and the process's CPU time, which
// other load on the machine changes less), and the growth of the process's peak
// resident memory (the kernel's high-water mark, started again just before the load)
// against the file's size. The framework's reader, with the copy of its tracks the
// player used to take, is measured beside them on the files it reads in reasonable time.
//
//   zw6_bench_midiload [--framework-all]

#include "bench/BenchRunSupport.h"
#include "core/files/UserFiles.h"
#include "miditools/MidiFilePlayer.h"
#include "miditools/MidiFileReader.h"
#include "miditools/VoiceMonitor.h"
#include "tests/support/MidiFileBytes.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
struct Case
{
    const char* name;
    std::function<MidiFileBytes::Bytes()> make;
    bool frameworkByDefault;
};

const Case cases[] = {
    { "one key, 100,000 note-ons", [] { return MidiFileBytes::repeatedNoteOns (100000); }, true },
    { "one key, 300,000 note-ons", [] { return MidiFileBytes::repeatedNoteOns (300000); }, true },
    { "one key, 1,000,000 note-ons", [] { return MidiFileBytes::repeatedNoteOns (1000000); }, false },
    { "one key, 10,000,000 note-ons", [] { return MidiFileBytes::repeatedNoteOns (10000000); }, false },
    { "10,300,000 controller changes", [] { return MidiFileBytes::controllers (10300000); }, false },
    { "250,000 ticks of note-on, controller, note-off", [] { return MidiFileBytes::crowdedTicks (250000); }, false },
    { "every key held across 1,000,000 changes", [] { return MidiFileBytes::heldKeysAcross (1000000); }, false },
    { "32,767 tracks", [] { return MidiFileBytes::manyTracks (32767); }, true },
};

/** A field of /proc/self/status, in kilobytes. */
long statusKilobytes (const char* field)
{
    long value = 0;
    if (auto* f = std::fopen ("/proc/self/status", "r"))
    {
        char line[256];
        const auto length = std::strlen (field);
        while (std::fgets (line, sizeof (line), f) != nullptr)
            if (std::strncmp (line, field, length) == 0)
                value = std::atol (line + length);
        std::fclose (f);
    }
    return value;
}

/** Starts the peak resident memory again from what is resident now. */
void resetPeak()
{
    if (auto* f = std::fopen ("/proc/self/clear_refs", "w"))
    {
        std::fputs ("5", f);
        std::fclose (f);
    }
}

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec
           + 1.0e-6 * (double) (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

/** Runs in a process of its own: loads the file by one road and prints the figures. */
int measure (const char* road, const char* path)
{
    BenchRunSupport::TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File file (path);
    MidiFilePlayer player;
    player.prepare (44100.0);
    VoiceMonitor monitor;
    monitor.setSize (900, 160);

    resetPeak();
    const auto before = statusKilobytes ("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    const auto startCpu = processCpuSeconds();
    bool ok = true;

    if (std::strcmp (road, "reader") == 0)
    {
        juce::MemoryBlock bytes;
        ok = UserFiles::read (file, bytes, MidiFilePlayer::maxMidiFileBytes) == UserFiles::Outcome::ok
             && MidiFileReader().read (bytes.getData(), bytes.getSize()).has_value();
    }
    else if (std::strcmp (road, "player") == 0)
    {
        ok = player.loadFile (file.getFullPathName());
    }
    else if (std::strcmp (road, "page") == 0)
    {
        ok = player.loadFile (file.getFullPathName());
        juce::MemoryBlock bytes;
        ok = ok && UserFiles::read (file, bytes, MidiFilePlayer::maxMidiFileBytes) == UserFiles::Outcome::ok;
        auto content = MidiFileReader().read (bytes.getData(), bytes.getSize());
        ok = ok && content.has_value();
        if (content)
            monitor.showSequence (*content);
    }
    else
    {
        // The framework's reader, and the copy of its tracks the player used to take.
        juce::FileInputStream in (file);
        juce::MidiFile midi;
        ok = in.openedOk() && midi.readFrom (in);
        juce::OwnedArray<juce::MidiMessageSequence> copy;
        for (int t = 0; t < midi.getNumTracks(); ++t)
            copy.add (new juce::MidiMessageSequence (*midi.getTrack (t)));
    }

    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    const double cpu = processCpuSeconds() - startCpu;
    const auto grown = std::max (0L, statusKilobytes ("VmHWM:") - before);
    std::printf ("    %-10s %8.3f s (CPU %8.3f s)   peak memory +%8.1f MB (%5.1f x the file)%s\n", road, seconds, cpu,
                 grown / 1024.0, grown * 1024.0 / (double) file.getSize(), ok ? "" : "   (not loaded)");
    std::fflush (stdout);
    return 0;
}

void runChild (const char* self, const char* road, const juce::String& path)
{
    const char* args[] = { self, "--measure", road, path.toRawUTF8(), nullptr };
    pid_t pid = 0;
    if (posix_spawn (&pid, self, nullptr, nullptr, const_cast<char* const*> (args), environ) != 0)
    {
        std::printf ("    %-10s could not be started\n", road);
        return;
    }
    int status = 0;
    waitpid (pid, &status, 0);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 4 && std::strcmp (argv[1], "--measure") == 0)
        return measure (argv[2], argv[3]);

    const bool frameworkAll = argc > 1 && std::strcmp (argv[1], "--framework-all") == 0;
    char pattern[] = "/tmp/zw6-bench-midi-XXXXXX";
    if (mkdtemp (pattern) == nullptr)
        return 1;
    const juce::File folder (pattern);

    char self[4096] = {};
    if (readlink ("/proc/self/exe", self, sizeof (self) - 1) <= 0)
        return 1;

    std::printf ("Loading a MIDI file (time; growth of the peak resident memory):\n");
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile ("case.mid");
        {
            const auto bytes = c.make();
            file.replaceWithData (bytes.data(), bytes.size());
        }
        std::printf ("  %s, %.2f MB:\n", c.name, (double) file.getSize() / (1024.0 * 1024.0));
        std::fflush (stdout);
        for (const char* road : { "reader", "player", "page" })
            runChild (self, road, file.getFullPathName());
        if (c.frameworkByDefault || frameworkAll)
            runChild (self, "framework", file.getFullPathName());
    }

    folder.deleteRecursively();
    return 0;
}
