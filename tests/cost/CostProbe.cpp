// A small program that reads each file it is given through the organ's public interface,
// so that callgrind counts the instructions of each reading alone: the work the code
// does, whatever it counts itself, and whatever else the machine is doing.
//
//   zw6_cost_probe settings FILE...   reads each file as a settings file
//   zw6_cost_probe midi FILE...       reads each file as a MIDI file
//   zw6_cost_probe xml FILE...        parses each file's text as an XML document (a
//                                     document may be refused); prints the text's bytes
//   zw6_cost_probe merge FILE...      opens each file as the global settings in two
//                                     instances; one changes a key and saves, the
//                                     other sets a key of its own and saves, taking in
//                                     the first one's write: only that save is counted
//   zw6_cost_probe journal FILE...    reads each file as a take's journal; prints the
//                                     events read
//   zw6_cost_probe programs FILE...   reads the programs of each program bank file (its
//                                     XML parsed beforehand); prints the rows kept
//   zw6_cost_probe engine FILE...     makes one tonewheel engine per file (the file only
//                                     names the reading) and tunes it as the processor
//                                     does; every engine stays until the end, as the
//                                     instances of a host do; prints the wheels played
//   zw6_cost_probe play:N FILE...     plays each MIDI file for 32,768 samples in blocks
//                                     of N, as the audio thread does; prints the
//                                     samples played (-1 when nothing was handed over)
//   zw6_cost_probe spring:N FILE...   one spring reverb per file (the file only names the
//                                     reading) at level 0, run until it rests, then
//                                     32,768 samples of it in blocks of N; prints the
//                                     samples played (-1 when a block did not rest)
//
// Under `valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no` each reading
// is a dump of its own, in the order of the files. Each reading prints what it read (keys
// or events; -1 for a file refused or not saved), so that the caller sees the work was
// done. A copy of the first file is read once before any reading is counted: what a
// first reading sets up for good (the framework's shared strings, say) is no part of any
// reading's cost.

#include "core/files/SettingsFile.h"
#include "core/files/UserFiles.h"
#include "engine/effects/SpringReverb.h"
#include "engine/tonewheel/OrganEngine.h"
#include "miditools/player/MidiFilePlayer.h"
#include "miditools/midifile/MidiFileReader.h"
#include "miditools/takes/TakeJournal.h"
#include "processor/ProgramRecord.h"
#include "processor/ProgramXml.h"
#include "processor/SharedSettingsFile.h"

#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>
#include <utility>

namespace
{
/** One reading of a file: what it needs set up, then the counted part (between the two
    calls of `count`); returns what it read. */
using Reading = long (*) (const juce::File& file, const std::function<void()>& count);

long readSettings (const juce::File& file, const std::function<void()>& count)
{
    count();
    UserFiles::SettingsFile values (file, -1);
    const auto read = (long) values.getAllProperties().size();
    count();
    return read;
}

long readMidi (const juce::File& file, const std::function<void()>& count)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return -1;
    count();
    const auto content = MidiFileReader().read (bytes.getData(), bytes.getSize());
    count();
    return content ? (long) content->getNumEvents() : -1L;
}

long readJournal (const juce::File& file, const std::function<void()>& count)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return -1;
    count();
    const auto take = TakeJournal::read (bytes);
    count();
    return take ? (long) take->getNumEvents() - 2 : -1L;
}

long parseXml (const juce::File& file, const std::function<void()>& count)
{
    const auto text = file.loadFileAsString();
    count();
    const auto root = UserFiles::parseXml (text);
    count();
    return (long) text.getNumBytesAsUTF8();
}

long mergeSettings (const juce::File& file, const std::function<void()>& count)
{
    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1;
    SharedSettingsFile a (file, options), b (file, options);
    const auto keys = a.getAllProperties().getAllKeys();
    if (keys.isEmpty())
        return -1;
    a.setSharedValue (keys[keys.size() / 2], "changed by A");
    if (! a.saveShared())
        return -1;

    b.setSharedValue ("OnlyB", "set by B");
    count();
    const bool saved = b.saveShared();
    count();
    return saved ? (long) b.getAllProperties().size() : -1L;
}
long readPrograms (const juce::File& file, const std::function<void()>& count)
{
    const auto root = UserFiles::parseXml (file.loadFileAsString());
    if (root == nullptr)
        return -1;
    long rows = 0;
    count();
    for (auto* child : root->getChildIterator())
        if (ProgramXml::hasTag (*child, ProgramXml::programTag))
            rows += ProgramRecord::fromXml (*child).parameters.size();
    count();
    return rows;
}

long makeEngine (const juce::File&, const std::function<void()>& count)
{
    static std::vector<std::unique_ptr<OrganEngine>> engines;
    count();
    auto engine = OrganEngine::create (44100.0f);
    engine->setTuning (440.0f);
    count();
    long wheels = 0;
    for (int w = 1; w <= 91; ++w)
        wheels += engine->getWheelLength (w) > 0 ? 1 : 0;
    engines.push_back (std::move (engine));
    return wheels;
}

/** The block length of `play:N`. */
int playBlockLength = 0;

long playMidi (const juce::File& file, const std::function<void()>& count)
{
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    MidiFilePlayer player;
    if (! in.openedOk() || ! midi.readFrom (in) || ! player.setSequence (midi))
        return -1;
    long handedOver = 0;
    player.onMidiEvent = [&handedOver] (const juce::uint8*, int) { ++handedOver; };
    player.setPlaying (true);

    constexpr long samples = 1L << 15;
    count();
    for (long done = 0; done < samples; done += playBlockLength)
    {
        player.beginBlock (playBlockLength);
        for (int i = 0; i < playBlockLength; ++i)
            player.processSample();
    }
    count();
    return handedOver > 0 ? samples : -1L;
}
/** The block length of `spring:N`. */
int springBlockLength = 0;

long runRestingSpring (const juce::File&, const std::function<void()>& count)
{
    SpringReverb spring (44100.0f);
    spring.setLevel (0.0f);
    std::vector<float> left (512, 0.0f), right (512, 0.0f);
    for (int b = 0; b < 60 * 44100 / 512 && ! spring.isResting(); ++b)
        spring.processBlock (left.data(), right.data(), 512);

    constexpr long samples = 1L << 15;
    const int n = std::min (springBlockLength, 512);
    bool restedThroughout = true;
    count();
    for (long done = 0; done < samples; done += n)
    {
        spring.processBlock (left.data(), right.data(), n);
        restedThroughout = restedThroughout && spring.restedInLastBlock();
    }
    count();
    return restedThroughout ? samples : -1L;
}
} // namespace

int main (int argc, char** argv)
{
    const std::pair<const char*, Reading> kinds[] = { { "settings", readSettings }, { "midi", readMidi }, { "xml", parseXml },
                                                      { "merge", mergeSettings }, { "journal", readJournal },
                                                      { "programs", readPrograms }, { "engine", makeEngine } };
    Reading reading = nullptr;
    for (const auto& [name, r] : kinds)
        if (argc >= 3 && std::strcmp (argv[1], name) == 0)
            reading = r;

    if (argc >= 3 && std::strncmp (argv[1], "play:", 5) == 0)
    {
        playBlockLength = std::atoi (argv[1] + 5);
        reading = playBlockLength > 0 ? playMidi : nullptr;
    }
    if (argc >= 3 && std::strncmp (argv[1], "spring:", 7) == 0)
    {
        springBlockLength = std::atoi (argv[1] + 7);
        reading = springBlockLength > 0 && 32768 % springBlockLength == 0 ? runRestingSpring : nullptr;
    }

    if (reading == nullptr)
    {
        std::fprintf (stderr, "usage: %s settings|midi|xml|merge|journal|programs|engine|play:N|spring:N FILE...\n", argv[0]);
        return 2;
    }

    CALLGRIND_START_INSTRUMENTATION;

    // The reading that is not counted, of a copy: a merge writes its file.
    {
        const juce::File first (juce::String::fromUTF8 (argv[2]));
        const auto copy = first.getSiblingFile (first.getFileName() + ".first-reading");
        if (! first.copyFileTo (copy))
            return 1;
        reading (copy, [] {});
        copy.deleteFile();
    }

    for (int i = 2; i < argc; ++i)
    {
        bool collecting = false;
        const auto read = reading (juce::File (juce::String::fromUTF8 (argv[i])), [&collecting]
        {
            if (! collecting)
                CALLGRIND_ZERO_STATS;
            CALLGRIND_TOGGLE_COLLECT;
            collecting = ! collecting;
        });
        CALLGRIND_DUMP_STATS_AT (argv[i]);
        std::printf ("%ld\n", read);
    }

    return 0;
}
