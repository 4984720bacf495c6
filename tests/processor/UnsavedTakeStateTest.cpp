// A take the session recorder holds and SAVE MIDI FILE has not written travels with the
// processor's state, as a host saves and reopens a project and the standalone program
// quits and starts again; once written, it stays out.

#include "miditools/MidiSessionRecorder.h"
#include "miditools/SessionTake.h"
#include "tests/miditools/MidiTestHelpers.h"
#include "tests/processor/ProcessorSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using Contents = TicksAndBytes;

/** The take the recorder's page would take now; empty when there is none. */
Contents latestTakeOf (PluginProjectAudioProcessor& p)
{
    MidiSessionRecorder::Take take;
    return p.sessionRecorder->copyTake (take) ? ticksAndBytesOf (take.sequence) : Contents();
}

void switchRecorder (PluginProjectAudioProcessor& p, bool on)
{
    p.sessionRecorderOn = on;
    p.setSessionRecorderEnabled (on);
}

/** Plays into the processor, one event every few blocks: notes, a controller, a bend
    and a System Exclusive message, each at its own place in its block. */
void play (PluginProjectAudioProcessor& p, int firstNote)
{
    const std::vector<std::vector<juce::uint8>> events {
        { 0x90, (juce::uint8) firstNote, 100 }, { 0xb0, 7, 90 }, { 0x80, (juce::uint8) firstNote, 0 },
        { 0xe0, 0, 80 }, { 0xf0, 0x43, 0x10, 0x4c, 0x00, 0xf7 }, { 0x90, (juce::uint8) (firstNote + 4), 1 },
        { 0x80, (juce::uint8) (firstNote + 4), 64 },
    };
    juce::AudioBuffer<float> audio (2, 512);
    for (size_t block = 0; block < events.size() * 3; ++block)
    {
        juce::MidiBuffer midi;
        if (block % 3 == 1)
        {
            const auto& bytes = events[block / 3];
            midi.addEvent (bytes.data(), (int) bytes.size(), (int) (block * 37 % 512));
        }
        p.processBlock (audio, midi);
    }
}
} // namespace

TEST (UnsavedTakeState, ATakeNotWrittenYetComesBackWholeFromTheStateOnAnyThread)
{
    CleanSettingsFolder clean;
    juce::MemoryBlock state;
    Contents played;
    {
        PluginProjectAudioProcessor p;
        p.prepareToPlay (44100.0, 512);
        switchRecorder (p, true);
        play (p, 60);
        switchRecorder (p, false);
        played = latestTakeOf (p);
        ASSERT_EQ (played.size(), 9u) << "the tempo, the time signature and seven events";
        state = stateOf (p);
        p.releaseResources();
    }

    struct Case { const char* name; bool fromHostThread; bool recorderOn; };
    const Case cases[] {
        { "on the message thread", false, false },
        { "on a host's thread", true, false },
        { "into a recorder that is on", false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PluginProjectAudioProcessor q;
        q.prepareToPlay (44100.0, 512);
        switchRecorder (q, c.recorderOn);
        if (c.fromHostThread)
        {
            std::thread host ([&] { restore (q, state); });
            host.join();
        }
        else
        {
            restore (q, state);
        }

        EXPECT_EQ (latestTakeOf (q), played) << "every event, byte for byte, at its tick";
        EXPECT_EQ (latestTakeOf (q), played) << "still there once looked at";

        // Still not written: the next state holds it again, and so on.
        PluginProjectAudioProcessor r;
        restore (r, stateOf (q));
        EXPECT_EQ (latestTakeOf (r), played);
        q.releaseResources();
    }
}

TEST (UnsavedTakeState, ATakeWrittenToAFileStaysOutUntilItGrows)
{
    CleanSettingsFolder clean;
    const auto file = CleanSettingsFolder::folder().getChildFile ("take.mid");

    struct Case { const char* name; bool fromThePlayersCopy; };
    const Case cases[] { { "written from the player's copy", true }, { "written by the recorder", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PluginProjectAudioProcessor p;
        p.prepareToPlay (44100.0, 512);
        switchRecorder (p, true);
        play (p, 60);

        const auto unsaved = stateOf (p);
        if (c.fromThePlayersCopy)
        {
            ASSERT_TRUE (p.sessionTake->take());
            ASSERT_TRUE (p.sessionTake->writeMidiFile (file));
        }
        else
        {
            ASSERT_TRUE (p.sessionRecorder->writeMidiFile (file));
        }

        const auto saved = stateOf (p);
        EXPECT_LT (saved.getSize(), unsaved.getSize());
        PluginProjectAudioProcessor q;
        restore (q, saved);
        EXPECT_TRUE (latestTakeOf (q).empty()) << "a written take is not kept again";

        // Recording goes on (as when the recorder's page closes): the take has grown past
        // what was written, and is kept again, whole.
        p.sessionRecorder->recording = true;
        play (p, 70);
        PluginProjectAudioProcessor r;
        restore (r, stateOf (p));
        EXPECT_EQ (latestTakeOf (r).size(), 16u);
        p.releaseResources();
    }
}
