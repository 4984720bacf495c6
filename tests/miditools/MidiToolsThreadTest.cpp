// The hand-overs between the message thread and the audio thread, driven from two
// threads at once. Work is bounded by counts, waits by a clock; nothing here measures time.

#include "miditools/player/MidiFilePlayer.h"
#include "miditools/takes/MidiSessionRecorder.h"
#include "miditools/scripts/QvoMidiJSProcessor.h"
#include "miditools/takes/SessionTake.h"
#include "tests/miditools/MidiTestHelpers.h"

#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST (QvoMidiJSProcessorThreads, RerunningScriptsWhileBlocksAreRewritten)
{
    QvoMidiJSProcessor p;
    p.openScriptText ("ZW6.fromCC(7).toCC(11);");
    ASSERT_TRUE (p.runScript());

    std::atomic<bool> done { false };
    std::atomic<int> unexpected { 0 };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        auto buffer = makeBuffer ({});

        while (! done.load())
        {
            buffer.clear();
            const juce::uint8 cc[3] = { 0xb0, 7, 42 };
            buffer.addEvent (cc, 3, 0);
            p.applyDirectives (buffer);

            // Either untouched (between tables) or rewritten by one of the two scripts.
            const auto out = eventsOf (buffer);
            const bool ok = out.size() == 1 && out[0].bytes.size() == 3 && out[0].bytes[2] == 42
                            && (out[0].bytes[1] == 7 || out[0].bytes[1] == 11 || out[0].bytes[1] == 12);

            if (! ok)
                ++unexpected;

            ++blocks;
        }
    });

    for (int i = 0; i < 60; ++i)
    {
        p.newTab (false);
        p.openScriptText (i % 2 == 0 ? "ZW6.fromCC(7).toCC(12);" : "ZW6.fromCC(7).toCC(11);");
        p.runScript();
    }

    const bool ran = waitFor ([&] { return blocks.load() >= 1000; });

    done = true;
    audio.join();
    EXPECT_TRUE (ran) << "1000 blocks, in a minute";
    EXPECT_EQ (unexpected.load(), 0);
}

TEST (MidiFilePlayerThreads, ControlsWhilePlaying)
{
    MidiFilePlayer player;
    std::atomic<int> malformed { 0 };
    player.onMidiEvent = [&] (const juce::uint8* data, int size)
    {
        if (data == nullptr || size < 1 || size > 8)
            ++malformed;
    };

    auto makeFile = [] (int notes)
    {
        juce::MidiMessageSequence track;
        for (int i = 0; i < notes; ++i)
        {
            track.addEvent (juce::MidiMessage::noteOn (1, 40 + i % 40, (juce::uint8) 90), i * 2);
            track.addEvent (juce::MidiMessage::noteOff (1, 40 + i % 40), i * 2 + 1);
        }
        juce::MidiFile file;
        file.setTicksPerQuarterNote (24);
        file.addTrack (track);
        return file;
    };

    std::atomic<bool> done { false };
    std::atomic<long> samples { 0 };

    std::thread audio ([&]
    {
        while (! done.load())
        {
            player.processSample();
            ++samples;
        }
    });

    for (int i = 0; i < 300; ++i)
    {
        switch (i % 5)
        {
            case 0: player.setSequence (makeFile (10 + i % 50)); break;
            case 1: player.setPlaying (true); break;
            case 2: player.setPosition ((float) (i % 7) / 7.0f); break;
            case 3: player.setPlaying (false); break;
            default: if (i % 3 == 0) player.unload(); else player.setPlaying (true); break;
        }
    }

    const bool ran = waitFor ([&] { return samples.load() >= 100000; });

    done = true;
    audio.join();
    EXPECT_TRUE (ran) << "100000 samples, in a minute";
    EXPECT_EQ (malformed.load(), 0);
    EXPECT_LE (player.getCurrentTick(), juce::jmax (player.getLength(), 1));
}

TEST (MidiSessionRecorderThreads, ReadingWhileRecording)
{
    MidiSessionRecorder recorder;
    recorder.prepare (44100.0, 64);
    recorder.reset();
    recorder.recording = true;

    constexpr int numBlocks = 5000;
    std::atomic<bool> done { false };

    std::thread audio ([&]
    {
        juce::MidiBuffer buffer;
        buffer.ensureSize (64);

        for (int i = 0; i < numBlocks; ++i)
        {
            buffer.clear();
            const juce::uint8 note[3] = { 0x90, (juce::uint8) (i % 128), 100 };
            buffer.addEvent (note, 3, i % 64);
            recorder.recordBlock (buffer, 64);
        }

        done = true;
    });

    int reads = 0;
    while (! done.load() || reads == 0)
    {
        EXPECT_GE (recorder.getSequence().getNumEvents(), 2);
        ++reads;
    }

    audio.join();

    const auto& s = recorder.getSequence();
    ASSERT_EQ (s.getNumEvents() + (int) recorder.getDroppedEventCount(), numBlocks + 2);
    EXPECT_EQ (recorder.getDroppedEventCount(), 0u);

    for (int i = 1; i < s.getNumEvents(); ++i)
        EXPECT_LE (s.getEventTime (i - 1), s.getEventTime (i));
}

TEST (MidiSessionRecorderThreads, AHostPreparingOnItsOwnThreadWhileTheMessageThreadReads)
{
    // A host may prepare (for another rate or block size, the take going on) on a thread
    // of its own while the message thread's timer and the editor read the ring and the
    // page begins new takes (which read the quarter length the preparation sets): one
    // reader at a time, or two of them take the same records apart.
    MidiSessionRecorder recorder;
    recorder.prepare (44100.0, 64);
    recorder.reset();
    recorder.recording = true;

    std::atomic<bool> done { false };

    std::thread audio ([&]
    {
        juce::MidiBuffer buffer;
        buffer.ensureSize (256);

        // Until the readers are done, but for no more blocks than this: the longer the
        // other threads take (the sanitizer and a busy machine slow them), the more a
        // thread that records without end would leave for them to read.
        for (int i = 0; ! done.load() && i < 100000; ++i)
        {
            buffer.clear();
            const juce::uint8 note[3] = { 0x90, (juce::uint8) (i % 128), 100 };
            const juce::uint8 sysEx[6] = { 0xf0, 0x43, 0x10, (juce::uint8) (i % 100), 0x01, 0xf7 };
            buffer.addEvent (note, 3, i % 64);
            buffer.addEvent (sysEx, 6, 63);
            recorder.recordBlock (buffer, 64);
        }
    });

    std::thread host ([&]
    {
        for (int i = 0; i < 400; ++i)
        {
            recorder.prepare (i % 2 == 0 ? 48000.0 : 44100.0, 32 + i % 64);
            std::this_thread::yield();
        }
    });

    for (int i = 0; i < 400; ++i)
    {
        if (i % 2 == 0)
            recorder.reset();
        recorder.isEmpty();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);   // the timer collects here too
    }

    host.join();
    done = true;
    audio.join();

    // Every record came out whole: the two kinds of event, byte for byte.
    const auto& s = recorder.getSequence();
    for (int i = 2; i < s.getNumEvents(); ++i)
    {
        const auto& m = s.getEventPointer (i)->message;
        const auto* d = m.getRawData();
        const bool note = m.getRawDataSize() == 3 && d[0] == 0x90 && d[1] < 128 && d[2] == 100;
        const bool sysEx = m.getRawDataSize() == 6 && d[0] == 0xf0 && d[1] == 0x43 && d[2] == 0x10 && d[3] < 100
                        && d[4] == 0x01 && d[5] == 0xf7;
        ASSERT_TRUE (note || sysEx) << "event " << i << " of " << m.getRawDataSize() << " bytes";
    }
}

TEST (MidiSessionRecorderThreads, AHostPreparingWhileThePageBeginsATake)
{
    // The page begins a take, which writes the quarter length into the take's tempo
    // event, while a host prepares on its own thread, which sets it: nothing else stands
    // between the two threads here.
    MidiSessionRecorder recorder;
    std::thread host ([&]
    {
        for (int i = 0; i < 2000; ++i)
            recorder.prepare (i % 2 == 0 ? 48000.0 : 44100.0, 32 + i % 64);
    });

    for (int i = 0; i < 2000; ++i)
    {
        recorder.reset();
        const auto take = recorder.getSequence();
        ASSERT_EQ (take.getNumEvents(), 2);
        EXPECT_EQ (take.getEventPointer (0)->message.getTempoSecondsPerQuarterNote(), 0.5);
    }
    host.join();
}

TEST (SessionTakeThreads, TheTakeIsCopiedWholeWhileAHostPreparesAndSavesOnItsOwnThread)
{
    // The page takes the recording into the player on the message thread while a host
    // prepares again on a thread of its own and saves and restores its state: the copy is made under the recorder's lock,
    // whole, or not at all; a take that holds notes when it is asked for never reaches
    // the player empty.
    MidiSessionRecorder recorder;
    MidiFilePlayer player;
    SessionTake take (recorder, player);
    recorder.prepare (44100.0, 64);
    recorder.reset();
    recorder.recording = true;

    std::atomic<bool> done { false };

    std::thread audio ([&]
    {
        juce::MidiBuffer buffer;
        buffer.ensureSize (64);

        for (int i = 0; ! done.load(); ++i)
        {
            buffer.clear();
            const juce::uint8 note[3] = { (juce::uint8) (i % 2 == 0 ? 0x90 : 0x80), 60, 100 };
            buffer.addEvent (note, 3, i % 64);
            recorder.recordBlock (buffer, 64);
        }
    });

    std::thread host ([&]
    {
        // What a host does on its own thread: it prepares (the take goes on), saves the
        // state (which copies the take not written yet) and restores one (which brings a
        // take back in place of the recorder's).
        for (int i = 0; ! done.load(); ++i)
        {
            MidiSessionRecorder::Take state;
            if (i % 3 == 0)
            {
                recorder.prepare (i % 2 == 0 ? 48000.0 : 44100.0, 64);
                recorder.recording = true;
            }
            else if (recorder.copyUnwrittenTake (state) && i % 3 == 2)
            {
                recorder.replaceTake (&state.sequence);
            }
            std::this_thread::yield();
        }
    });

    // Until the page has taken a good number of takes, however the threads are scheduled,
    // for a bounded while.
    int taken = 0;
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds (120);
    while (taken < 200 && std::chrono::steady_clock::now() < giveUpAt)
    {
        if (take.take())
        {
            ++taken;
            const auto& content = player.getContent();
            if (content.getNumTracks() != 1 || content.tracks[0].events.size() <= 2)
            {
                ADD_FAILURE() << "a take reached the player without its notes";
                break;
            }
        }
        recorder.recording = true;
        std::this_thread::yield();
    }

    done = true;
    host.join();
    audio.join();
    EXPECT_EQ (taken, 200) << "takes reached the page in two minutes";
}
