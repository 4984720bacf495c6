// What loading a MIDI file costs the message thread, for the files that used to freeze
// it: one key struck again and again without a note-off (100,000, 300,000 and 1,000,000
// note-ons, and 10,000,000 for a 30 MB file under the size cap), 31 MB of controller
// changes, and 3 MB each of ticks whose order is sorted out, of keys held across the
// whole file and of many tracks. Each file is loaded in a process of its own, by each
// road: the reader alone, the player's load, and the MIDI page's (the player's load and
// the overview of what the player holds, drawn on a voice monitor; the drawing's own time
// is given beside it). The figures: the time the load took (wall clock, the thread does
// nothing else; and the process's CPU time, which other load on the machine changes
// less), and the growth of the process's peak resident memory (the kernel's high-water
// mark, started again just before the load) against the file's size. The framework's
// reader, with the copy of its tracks the player used to take, is measured beside them
// on the files it reads in reasonable time.
//
// Then what a recorded take of 1,000,000 events costs the message thread when it ends
// (the recorder's take copied into the player, its notes paired, as switching the
// recorder off or opening its page does) and when SAVE MIDI FILE writes it, for a take of
// notes played one after another and for one key struck again and again and never let go;
// the framework's pairing and writer, which the take used to go through, beside them on
// the takes it gets through in reasonable time.
//
//   zw6_bench_midiload [--framework-all]

#include "bench/BenchRunSupport.h"
#include "core/files/UserFiles.h"
#include "miditools/player/MidiFilePlayer.h"
#include "miditools/midifile/MidiFileReader.h"
#include "miditools/takes/MidiSessionRecorder.h"
#include "miditools/takes/SessionTake.h"
#include "miditools/monitors/VoiceMonitor.h"
#include "tests/support/MidiFileBytes.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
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
    double drawSeconds = -1.0;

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
        const auto drawStart = std::chrono::steady_clock::now();
        monitor.showSequence (player.getContent());
        drawSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - drawStart).count();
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
    std::printf ("    %-10s %8.3f s (CPU %8.3f s)   peak memory +%8.1f MB (%5.1f x the file)%s", road, seconds, cpu,
                 grown / 1024.0, grown * 1024.0 / (double) file.getSize(), ok ? "" : "   (not loaded)");
    if (drawSeconds >= 0.0)
        std::printf ("   drawn in %.3f s", drawSeconds);
    std::printf ("\n");
    std::fflush (stdout);
    return 0;
}

//==============================================================================
struct TakeCase
{
    const char* name;
    std::function<void (juce::MidiMessageSequence&)> play;
    bool frameworkByDefault;
};

/** `count` events of notes played one after another, a tick apart, each let go before
    the next. */
void notesOneAfterAnother (juce::MidiMessageSequence& take, int count)
{
    for (int i = 0; i < count / 2; ++i)
    {
        const int key = 36 + i % 61;
        take.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 240.0 + 2 * i);
        take.addEvent (juce::MidiMessage::noteOff (1, key), 241.0 + 2 * i);
    }
}

/** One key struck `count` times a tick apart and never let go: the pairing puts a
    note-off before every stroke but the first. */
void oneKeyStruck (juce::MidiMessageSequence& take, int count)
{
    for (int i = 0; i < count; ++i)
        take.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 240.0 + i);
}

const TakeCase takeCases[] = {
    { "1,000,000 events of notes played one after another", [] (auto& t) { notesOneAfterAnother (t, 1000000); }, true },
    { "one key struck 100,000 times", [] (auto& t) { oneKeyStruck (t, 100000); }, true },
    { "one key struck 1,000,000 times", [] (auto& t) { oneKeyStruck (t, 1000000); }, false },
};

/** The take as the framework made its file of it: copied, moved to start at its first
    event, paired, handed to the player as a one-track file (and that file kept for a
    save); and that file written. */
struct FrameworkTake
{
    juce::MidiFile kept;

    bool end (MidiSessionRecorder& recorder, MidiFilePlayer& player)
    {
        MidiSessionRecorder::Take copy;
        if (! recorder.copyTake (copy))
            return false;
        const double first = copy.sequence.getEventTime (2);
        for (int i = 2; i < copy.sequence.getNumEvents(); ++i)
            copy.sequence.getEventPointer (i)->message.addToTimeStamp (-first);
        copy.sequence.updateMatchedPairs();

        juce::MidiFile file;
        file.setTicksPerQuarterNote (MidiSessionRecorder::ticksPerQuarterNote);
        file.addTrack (copy.sequence);
        if (! player.setSequence (file))
            return false;
        kept = file;
        return true;
    }

    /** To a file not there before. */
    bool save (const juce::File& target) const
    {
        juce::FileOutputStream out (target);
        return out.openedOk() && kept.writeTo (out, 1);
    }
};

/** Runs in a process of its own: ends the take of one case and saves it, by the recorder's
    own road or the framework's, and prints the figures of the step asked for. */
int measureTake (const char* step, int caseIndex)
{
    BenchRunSupport::TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    const auto& c = takeCases[caseIndex];

    MidiSessionRecorder recorder;
    {
        juce::MidiMessageSequence take;
        take.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
        take.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);
        c.play (take);
        recorder.replaceTake (&take);
    }
    MidiFilePlayer player;
    player.prepare (44100.0);
    SessionTake sessionTake (recorder, player);
    FrameworkTake framework;
    const bool byFramework = std::strncmp (step, "framework", 9) == 0;
    const bool saving = std::strstr (step, "save") != nullptr;
    const auto target = juce::File (home.folder).getChildFile ("take.mid");
    const int events = recorder.getTakeIdentity().events;

    bool ok = true;
    auto end = [&] { return byFramework ? framework.end (recorder, player) : sessionTake.take(); };
    auto save = [&] { return byFramework ? framework.save (target) : sessionTake.writeMidiFile (target); };
    if (saving)
        ok = end();

    resetPeak();
    const auto before = statusKilobytes ("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    const auto startCpu = processCpuSeconds();

    ok = ok && (saving ? save() : end());

    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    const double cpu = processCpuSeconds() - startCpu;
    const auto grown = std::max (0L, statusKilobytes ("VmHWM:") - before);
    std::printf ("    %-15s %8.3f s (CPU %8.3f s)   peak memory +%8.1f MB (%5.1f bytes an event)%s\n", step, seconds, cpu,
                 grown / 1024.0, grown * 1024.0 / (double) events, ok ? "" : "   (failed)");
    std::fflush (stdout);
    return 0;
}

void runChild (const char* self, const char* what, const char* road, const juce::String& argument)
{
    const char* args[] = { self, what, road, argument.toRawUTF8(), nullptr };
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
    if (argc == 4 && std::strcmp (argv[1], "--measure-take") == 0)
        return measureTake (argv[2], std::atoi (argv[3]));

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
            runChild (self, "--measure", road, file.getFullPathName());
        if (c.frameworkByDefault || frameworkAll)
            runChild (self, "--measure", "framework", file.getFullPathName());
    }
    folder.deleteRecursively();

    std::printf ("Ending and saving a recorded take (time; growth of the peak resident memory):\n");
    for (int i = 0; i < (int) std::size (takeCases); ++i)
    {
        const auto& c = takeCases[i];
        std::printf ("  %s:\n", c.name);
        std::fflush (stdout);
        for (const char* step : { "end", "save" })
            runChild (self, "--measure-take", step, juce::String (i));
        if (c.frameworkByDefault || frameworkAll)
            for (const char* step : { "framework end", "framework save" })
                runChild (self, "--measure-take", step, juce::String (i));
    }

    return 0;
}
