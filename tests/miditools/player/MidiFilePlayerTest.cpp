#include "core/MidiEventSize.h"
#include "miditools/player/MidiFilePlayer.h"
#include "support/CountedInstructions.h"
#include "support/CrowdedTracksFile.h"
#include "support/FifoWatchdog.h"
#include "support/HeapInUse.h"
#include "support/MidiFileBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    struct Emitted
    {
        long sample;
        std::vector<int> bytes;
        bool operator== (const Emitted& o) const { return sample == o.sample && bytes == o.bytes; }
    };

    std::ostream& operator<< (std::ostream& os, const Emitted& e)
    {
        os << "sample " << e.sample << ":";
        for (auto b : e.bytes)
            os << " " << std::hex << b << std::dec;
        return os;
    }

    /** A player with its callbacks recorded and a sample clock. */
    struct PlayerRig
    {
        PlayerRig()
        {
            player.onMidiEvent = [this] (const juce::uint8* data, int size)
            {
                events.push_back ({ samples, std::vector<int> (data, data + size) });
            };
            player.onAllNotesOff = [this] { ++allNotesOff; };
            player.onStateChanged = [this] { ++stateChanges; };
        }

        /** Runs n samples; `samples` counts from 1 for the first sample after starting. */
        void run (long n)
        {
            for (long i = 0; i < n; ++i)
            {
                ++samples;
                player.processSample();
            }
        }

        /** Runs n samples in blocks of 512, each begun as the processor begins its blocks. */
        void runInBlocks (long n)
        {
            for (long done = 0; done < n; done += 512)
            {
                const int block = (int) std::min<long> (512, n - done);
                player.beginBlock (block);
                run (block);
            }
        }

        std::vector<Emitted> notesOnly() const
        {
            std::vector<Emitted> result;
            for (const auto& e : events)
                if (! e.bytes.empty() && e.bytes[0] != 0xff)
                    result.push_back (e);
            return result;
        }

        MidiFilePlayer player;
        std::vector<Emitted> events;
        int allNotesOff = 0;
        int stateChanges = 0;
        long samples = 0;
    };

    juce::MidiMessage at (juce::MidiMessage m, double tick)
    {
        m.setTimeStamp (tick);
        return m;
    }

    juce::MidiFile makeFile (const std::vector<juce::MidiMessage>& events, int ticksPerQuarter = 480)
    {
        juce::MidiMessageSequence track;
        for (const auto& e : events)
            track.addEvent (e);

        juce::MidiFile file;
        file.setTicksPerQuarterNote (ticksPerQuarter);
        file.addTrack (track);
        return file;
    }

    /** Where tick n begins, in samples from the start, at a steady tick length. */
    long startOf (int tick, double samplesPerTick)
    {
        return std::llround (tick * samplesPerTick);
    }

    const auto noteOn = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);
    const auto noteOff = juce::MidiMessage::noteOff (1, 60, (juce::uint8) 0);
}

TEST (MidiFilePlayer, OneNoteAtBothEngineRates)
{
    struct Case { double rate; double samplesPerTick; };
    const Case cases[] = { { 44100.0, 45.9375 }, { 48000.0, 50.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        PlayerRig rig;
        rig.player.prepare (c.rate);
        ASSERT_TRUE (rig.player.setSequence (makeFile ({ at (noteOn, 1), at (noteOff, 480) })));
        EXPECT_EQ (rig.player.getLength(), 480);
        EXPECT_DOUBLE_EQ (rig.player.getSamplesPerTick(), c.samplesPerTick);

        // Tick 1 begins one tick's length (rounded) after the start.
        rig.allNotesOff = rig.stateChanges = 0;
        rig.player.setPlaying (true);
        rig.run (startOf (1, c.samplesPerTick));
        EXPECT_TRUE (rig.events.empty());
        rig.run (1);
        ASSERT_EQ (rig.events.size(), 1u);
        EXPECT_EQ (rig.events[0], (Emitted { startOf (1, c.samplesPerTick) + 1, { 0x90, 60, 100 } }));

        // The end comes where tick 480 would begin: the note off on it is never handed
        // over, all notes off silences it instead.
        rig.run (startOf (480, c.samplesPerTick) - rig.samples);
        EXPECT_TRUE (rig.player.isPlaying());
        rig.run (1);
        EXPECT_FALSE (rig.player.isPlaying());
        EXPECT_EQ (rig.notesOnly().size(), 1u);
        EXPECT_EQ (rig.player.getCurrentTick(), 480);
        EXPECT_EQ (rig.allNotesOff, 1);
        EXPECT_EQ (rig.stateChanges, 1);

        // A start at the end plays nothing.
        rig.player.setPlaying (true);
        rig.run (1000);
        EXPECT_EQ (rig.notesOnly().size(), 1u);
        EXPECT_FALSE (rig.player.isPlaying());
    }
}

TEST (MidiFilePlayer, EveryTickStartsWhereTheTempoMapPutsIt)
{
    // 120 bpm from tick 0, 60 bpm from tick 960 (given in the second track), 90 bpm from
    // tick 2400; a note every 240 ticks. Tick n starts at the map's exact time, rounded:
    // no rounding error adds up, whatever the tick length's fraction.
    juce::MidiMessageSequence notes, tempi;
    tempi.addEvent (at (juce::MidiMessage::tempoMetaEvent (500000), 0));
    tempi.addEvent (at (juce::MidiMessage::tempoMetaEvent (1000000), 960));
    notes.addEvent (at (juce::MidiMessage::tempoMetaEvent (666667), 2400));
    for (int tick = 0; tick < 4800; tick += 240)
        notes.addEvent (at (juce::MidiMessage::noteOn (1, 40 + tick / 240, (juce::uint8) 90), tick));
    notes.addEvent (at (noteOff, 4800));
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    file.addTrack (notes);
    file.addTrack (tempi);

    const auto secondsOf = [] (int tick)
    {
        const double at120 = 0.5 / 480, at60 = 1.0 / 480, at90 = 0.666667 / 480;
        return std::min (tick, 960) * at120 + juce::jlimit (0, 1440, tick - 960) * at60 + std::max (0, tick - 2400) * at90;
    };

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        PlayerRig rig;
        rig.player.prepare (rate);
        ASSERT_TRUE (rig.player.setSequence (file));
        rig.player.setPlaying (true);
        for (int block = 0; block < 4000 && rig.player.isPlaying(); ++block)
        {
            rig.player.beginBlock (512);
            rig.run (512);
        }

        const auto played = rig.notesOnly();
        ASSERT_EQ (played.size(), 20u);
        for (const auto& e : played)
        {
            const int tick = (e.bytes[1] - 40) * 240;
            EXPECT_EQ (e.sample, std::llround (secondsOf (tick) * rate) + 1) << "tick " << tick;
        }
        EXPECT_NEAR (rig.player.getTempo(), 90.0, 0.001) << "the tempo in force at the end";
    }
}

TEST (MidiFilePlayer, FirstPlayRewindSeekAndPrepareKeepTheSameClock)
{
    // A file with its tempo at tick 0, as the recorder writes it: the note at tick 960
    // comes 1.000 s after tick 0 whichever way playback got there.
    const auto file = makeFile ({ at (juce::MidiMessage::tempoMetaEvent (500000), 0), at (noteOn, 0),
                                  at (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 960), at (noteOff, 1920) });
    const long second = 44100;

    auto sampleOfTheLaterNote = [] (PlayerRig& rig)
    {
        for (const auto& e : rig.notesOnly())
            if (e.bytes[1] == 64)
                return e.sample;
        return -1L;
    };

    struct Case { const char* name; std::function<void (PlayerRig&)> setUp; long expected; };
    const Case cases[] = {
        { "first play", [] (PlayerRig&) {}, second + 1 },
        { "after a rewind", [] (PlayerRig& rig)
          {
              rig.player.setPlaying (true);
              rig.runInBlocks (12345);
              rig.player.setPlaying (false);
              rig.player.setPlaying (false);
              rig.samples = 0;
              rig.events.clear();
          }, second + 1 },
        { "after a pause", [] (PlayerRig& rig)
          {
              rig.player.setPlaying (true);
              rig.runInBlocks (12345);
              rig.player.setPlaying (false);
          }, second + 1 },
        { "after a seek to tick 480", [] (PlayerRig& rig)
          {
              rig.player.setPlaying (true);
              rig.runInBlocks (777);
              rig.player.setPosition (0.25f);
              rig.samples = 0;
          }, second / 2 + 1 },
        { "after a new preparation", [] (PlayerRig& rig)
          {
              rig.player.setPlaying (true);
              rig.runInBlocks (5000);
              rig.player.prepare (44100.0);
              rig.samples = 0;
              rig.events.clear();
          }, second + 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PlayerRig rig;
        ASSERT_TRUE (rig.player.setSequence (file));
        c.setUp (rig);
        rig.player.setPlaying (true);
        rig.runInBlocks (2 * second);
        EXPECT_EQ (sampleOfTheLaterNote (rig), c.expected);
    }
}

TEST (MidiFilePlayer, ATempoEventTimesItsOwnTickOnAndStaysForTheNextSequence)
{
    PlayerRig rig;
    ASSERT_TRUE (rig.player.setSequence (makeFile ({ at (juce::MidiMessage::tempoMetaEvent (1000000), 0),
                                                    at (noteOn, 1), at (noteOff, 2), at (noteOn, 3) })));
    rig.player.setPlaying (true);
    rig.run (startOf (2, 91.875) + 1);

    EXPECT_DOUBLE_EQ (rig.player.getTempo(), 60.0);
    EXPECT_DOUBLE_EQ (rig.player.getSamplesPerTick(), 91.875);

    ASSERT_EQ (rig.events.size(), 3u);
    EXPECT_EQ (rig.events[0], (Emitted { 1, { 0xff, 0x51, 0x03, 0x0f, 0x42, 0x40 } }));   // meta events go out too
    EXPECT_EQ (rig.events[1], (Emitted { startOf (1, 91.875) + 1, { 0x90, 60, 100 } }));
    EXPECT_EQ (rig.events[2], (Emitted { startOf (2, 91.875) + 1, { 0x80, 60, 0 } }));

    // A new sequence without a tempo of its own keeps the tempo it was left at.
    ASSERT_TRUE (rig.player.setSequence (makeFile ({ at (noteOn, 0), at (noteOff, 10) })));
    EXPECT_DOUBLE_EQ (rig.player.getSamplesPerTick(), 91.875);
}

TEST (MidiFilePlayer, SeekSkipsEarlierEvents)
{
    PlayerRig rig;
    std::vector<juce::MidiMessage> events;
    for (int tick = 0; tick < 1000; tick += 100)
        events.push_back (at (juce::MidiMessage::noteOn (1, 40 + tick / 100, (juce::uint8) 90), tick));
    events.push_back (at (noteOff, 1000));

    ASSERT_TRUE (rig.player.setSequence (makeFile (events)));
    rig.player.setPlaying (true);
    rig.run (startOf (150, 45.9375));   // ticks 0..149: notes 40 and 41
    ASSERT_EQ (rig.events.size(), 2u);

    const int offsBefore = rig.allNotesOff;
    rig.player.setPosition (0.5f);
    EXPECT_EQ (rig.allNotesOff, offsBefore + 1);
    EXPECT_EQ (rig.player.getCurrentTick(), 500);
    EXPECT_FLOAT_EQ (rig.player.getPositionFraction(), 0.5f);

    rig.events.clear();
    rig.run (startOf (101, 45.9375));
    ASSERT_EQ (rig.events.size(), 2u);
    EXPECT_EQ (rig.events[0].bytes[1], 45);   // tick 500, not the notes before it
    EXPECT_EQ (rig.events[1].bytes[1], 46);

    // Values from outside are limited.
    rig.player.setPosition (7.0f);
    EXPECT_EQ (rig.player.getCurrentTick(), 1000);
    rig.player.setPosition (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (rig.player.getCurrentTick(), 1000);
}

TEST (MidiFilePlayer, StopPausesAndASecondStopRewinds)
{
    PlayerRig rig;
    ASSERT_TRUE (rig.player.setSequence (makeFile ({ at (noteOn, 0), at (noteOff, 4800) })));
    rig.player.setPlaying (true);
    rig.run (startOf (10, 45.9375));
    EXPECT_EQ (rig.player.getCurrentTick(), 10);

    rig.player.setPlaying (false);
    EXPECT_FALSE (rig.player.isPlaying());
    rig.run (1000);
    EXPECT_EQ (rig.player.getCurrentTick(), 10);

    rig.player.setPlaying (true);
    rig.run (startOf (15, 45.9375) - startOf (10, 45.9375));
    EXPECT_EQ (rig.player.getCurrentTick(), 15);

    rig.player.setPlaying (false);
    rig.player.setPlaying (false);
    EXPECT_EQ (rig.player.getCurrentTick(), 0);

    rig.events.clear();
    rig.player.setPlaying (true);
    rig.run (1);
    EXPECT_EQ (rig.notesOnly().size(), 1u);   // the first note again
}

TEST (MidiFilePlayer, EverythingAtTickZeroPlaysOnceAndStops)
{
    PlayerRig rig;
    ASSERT_TRUE (rig.player.setSequence (makeFile ({ at (noteOn, 0), at (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 0) })));
    EXPECT_EQ (rig.player.getLength(), 0);
    rig.player.setPlaying (true);
    rig.run (1000);
    EXPECT_EQ (rig.notesOnly().size(), 2u);
    EXPECT_FALSE (rig.player.isPlaying());
}

TEST (MidiFilePlayer, WithoutSequenceOnlyTheStateIsReported)
{
    PlayerRig rig;
    rig.player.setPlaying (true);
    EXPECT_FALSE (rig.player.isPlaying());
    EXPECT_EQ (rig.stateChanges, 1);
    EXPECT_EQ (rig.allNotesOff, 0);
    rig.run (1000);
    EXPECT_TRUE (rig.events.empty());
}

TEST (MidiFilePlayer, PrepareRewindsAndRetimes)
{
    PlayerRig rig;
    ASSERT_TRUE (rig.player.setSequence (makeFile ({ at (noteOn, 0), at (noteOff, 4800) })));
    rig.player.setPlaying (true);
    rig.run (45 * 20);
    rig.player.prepare (48000.0);
    EXPECT_EQ (rig.player.getCurrentTick(), 0);
    EXPECT_DOUBLE_EQ (rig.player.getSamplesPerTick(), 50.0);
    EXPECT_DOUBLE_EQ (rig.player.getSampleRate(), 48000.0);
}

TEST (MidiFilePlayer, UnloadDropsTheSequence)
{
    PlayerRig rig;
    ASSERT_TRUE (rig.player.setSequence (makeFile ({ at (noteOn, 0), at (noteOff, 480) })));
    rig.player.setPlaying (true);
    rig.player.unload();
    EXPECT_FALSE (rig.player.isLoaded());
    EXPECT_FALSE (rig.player.isPlaying());
    EXPECT_GE (rig.stateChanges, 1);
    EXPECT_FLOAT_EQ (rig.player.getPositionFraction(), 0.0f);
    rig.run (1000);
    EXPECT_TRUE (rig.events.empty());
}

TEST (MidiFilePlayer, SmpteTimeIsFixedAndIgnoresTempo)
{
    PlayerRig rig;
    auto file = makeFile ({ at (juce::MidiMessage::tempoMetaEvent (1000000), 0), at (noteOn, 10), at (noteOff, 20) });
    file.setSmpteTimeFormat (25, 40);   // 1000 ticks per second
    ASSERT_TRUE (rig.player.setSequence (file));

    // 44.1 samples per tick: tick 10 begins at sample 441.
    EXPECT_DOUBLE_EQ (rig.player.getSamplesPerTick(), 44.1);
    rig.player.setPlaying (true);
    rig.run (1000);
    EXPECT_DOUBLE_EQ (rig.player.getSamplesPerTick(), 44.1);
    ASSERT_EQ (rig.notesOnly().size(), 1u);
    EXPECT_EQ (rig.notesOnly()[0].sample, 441 + 1);
}

//==============================================================================
class MidiFilePlayerFiles : public ::testing::Test
{
protected:
    void SetUp() override { folder.createDirectory(); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File write (const char* name, const juce::MidiFile& midi)
    {
        auto f = folder.getChildFile (name);
        juce::FileOutputStream out (f);
        midi.writeTo (out);
        return f;
    }

    juce::File writeBytes (const char* name, const std::vector<juce::uint8>& bytes)
    {
        auto f = folder.getChildFile (name);
        f.replaceWithData (bytes.data(), bytes.size());
        return f;
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("midi");
};

TEST_F (MidiFilePlayerFiles, LoadsAndRemembersThePath)
{
    PlayerRig rig;
    const auto f = write ("tune.mid", makeFile ({ at (noteOn, 0), at (noteOff, 960) }));
    EXPECT_TRUE (rig.player.loadFile (f.getFullPathName()));
    EXPECT_TRUE (rig.player.isLoaded());
    EXPECT_EQ (rig.player.getLength(), 960);
    EXPECT_EQ (rig.player.getFilePath(), f.getFullPathName());
}

TEST_F (MidiFilePlayerFiles, MissingPathsAndFoldersDoNothing)
{
    PlayerRig rig;
    for (const auto& path : { juce::String(), juce::String ("relative.mid"), folder.getFullPathName(),
                              folder.getChildFile ("missing.mid").getFullPathName() })
    {
        EXPECT_FALSE (rig.player.loadFile (path));
    }

    EXPECT_EQ (rig.allNotesOff, 0);
    EXPECT_EQ (rig.stateChanges, 0);
}

TEST_F (MidiFilePlayerFiles, UnusableFilesLeaveThePreviousSequence)
{
    PlayerRig rig;
    const auto good = write ("good.mid", makeFile ({ at (noteOn, 0), at (noteOff, 960) }));
    ASSERT_TRUE (rig.player.loadFile (good.getFullPathName()));

    // Division 0 gives no time per tick; an SMPTE header with 0 ticks per frame neither.
    const std::vector<juce::uint8> header { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1 };
    const std::vector<juce::uint8> track { 'M', 'T', 'r', 'k', 0, 0, 0, 8, 0, 0x90, 60, 100, 0, 0xff, 0x2f, 0 };

    auto withDivision = [&] (juce::uint8 hi, juce::uint8 lo)
    {
        auto bytes = header;
        bytes.push_back (hi);
        bytes.push_back (lo);
        bytes.insert (bytes.end(), track.begin(), track.end());
        return bytes;
    };

    const juce::File bad[] = { writeBytes ("division0.mid", withDivision (0, 0)),
                               writeBytes ("smpte0.mid", withDivision (0xe7, 0)),
                               writeBytes ("text.mid", { 'h', 'e', 'l', 'l', 'o' }) };

    for (const auto& f : bad)
    {
        SCOPED_TRACE (f.getFileName());
        EXPECT_FALSE (rig.player.loadFile (f.getFullPathName()));
        EXPECT_TRUE (rig.player.isLoaded());
        EXPECT_EQ (rig.player.getLength(), 960);
        EXPECT_EQ (rig.player.getFilePath(), good.getFullPathName());
        EXPECT_DOUBLE_EQ (rig.player.getSamplesPerTick(), 45.9375);
    }

    // A usable division after them still loads.
    const auto ok = writeBytes ("division96.mid", withDivision (0, 96));
    EXPECT_TRUE (rig.player.loadFile (ok.getFullPathName()));
    EXPECT_EQ (rig.player.getTicksPerQuarter(), 96);
}

TEST_F (MidiFilePlayerFiles, AFifoADeviceOrAHugeFileIsNotReadAndThePreviousSequenceStays)
{
    PlayerRig rig;
    const auto good = write ("good.mid", makeFile ({ at (noteOn, 0), at (noteOff, 960) }));
    ASSERT_TRUE (rig.player.loadFile (good.getFullPathName()));

    const auto fifo = folder.getChildFile ("fifo.mid");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto device = folder.getChildFile ("device.mid");
    ASSERT_TRUE (juce::File ("/dev/null").createSymbolicLink (device, true));
    const auto huge = folder.getChildFile ("huge.mid");   // sparse: no disk space
    ASSERT_TRUE (huge.create());
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), (off_t) MidiFilePlayer::maxMidiFileBytes + 1), 0);

    for (const auto& f : { fifo, device, huge })
    {
        SCOPED_TRACE (f.getFileName());
        bool loaded = true;
        EXPECT_TRUE (endsWithoutAWriter (f, [&] { loaded = rig.player.loadFile (f.getFullPathName()); }))
            << "opening the FIFO blocked the thread that chose it";
        EXPECT_FALSE (loaded);
        EXPECT_EQ (rig.player.getFilePath(), good.getFullPathName());
        EXPECT_EQ (rig.player.getLength(), 960);
    }
}

TEST_F (MidiFilePlayerFiles, AFileOfOneKeyStruckAgainAndAgainIsHeldInASmallMultipleOfItsSizeAndPlaysAsBefore)
{
    // 100,000 note-ons of one key, one tick apart, no note-off (300 KB). Each meets its
    // key still down, and a note-off is put before it, as the framework's reader always
    // did; the framework held each event in a heap block of its own, and took seconds.
    const int count = 100000;
    const auto bytes = MidiFileBytes::repeatedNoteOns (count);
    const auto f = writeBytes ("struck.mid", bytes);

    PlayerRig rig;
    const auto before = heapBytesInUse();
    ASSERT_TRUE (rig.player.loadFile (f.getFullPathName()));
    const auto held = heapBytesInUse() - before;
    EXPECT_LE (held, 13 * (std::ptrdiff_t) bytes.size());
    EXPECT_EQ (rig.player.getLength(), count - 1);

    // Ticks 0 to 4: the note-on, then on each tick a note-off and the note-on it was put
    // before, in the same sample.
    rig.player.setPlaying (true);
    rig.runInBlocks (200);
    const auto notes = rig.notesOnly();
    ASSERT_EQ (notes.size(), 9u);
    for (size_t i = 0; i < notes.size(); ++i)
    {
        const std::vector<int> expected = i % 2 == 0 ? std::vector<int> { 0x90, 60, 100 } : std::vector<int> { 0x80, 60, 0 };
        EXPECT_EQ (notes[i].bytes, expected) << i;
        EXPECT_EQ (notes[i].sample, startOf ((int) (i + 1) / 2, rig.player.getSamplesPerTick()) + 1) << i;
    }
}

TEST (MidiFilePlayer, SmpteFrameRates)
{
    struct Case { int fps; int ticksPerFrame; double samplesPerTick; };
    // 44100 Hz: 24 x 10 ticks/s -> 183.75; 25 x 40 -> 44.1; 29.97 x 10 -> 147.147; 30 x 80 -> 18.375
    const Case cases[] = { { 24, 10, 183.75 }, { 25, 40, 44.1 }, { 29, 10, 44100.0 * 1.001 / 300.0 }, { 30, 80, 18.375 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fps);
        MidiFilePlayer player;
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0);
        track.addEvent (juce::MidiMessage::noteOff (1, 60), 100);
        juce::MidiFile file;
        file.setSmpteTimeFormat (c.fps, c.ticksPerFrame);
        file.addTrack (track);
        ASSERT_TRUE (player.setSequence (file));
        EXPECT_DOUBLE_EQ (player.getSamplesPerTick(), c.samplesPerTick);
    }
}

TEST (MidiFilePlayer, ACrowdedTickIsHandedOverInOrderAcrossBlocks)
{
    // 20,000 note-ons on one tick in the first track and controllers on the same tick in
    // the second, with one System Exclusive message too large for any block among them;
    // one event on the next tick in each track, and a last one that ends the sequence.
    juce::MidiMessageSequence first, second;
    std::vector<std::vector<int>> expected;
    const auto bytesOf = [] (const juce::MidiMessage& m)
    {
        return std::vector<int> (m.getRawData(), m.getRawData() + m.getRawDataSize());
    };

    std::vector<std::vector<int>> firstTick, secondTrackTick;
    for (int i = 0; i < 20000; ++i)
    {
        const auto m = juce::MidiMessage::noteOn (1 + (i / 16256) % 16, i % 128, (juce::uint8) (1 + (i / 128) % 127));
        first.addEvent (at (m, 0));
        firstTick.push_back (bytesOf (m));
    }
    for (int i = 0; i < 300; ++i)
    {
        const auto m = juce::MidiMessage::controllerEvent (2, 7, i % 128);
        second.addEvent (at (m, 0));
        secondTrackTick.push_back (bytesOf (m));
        if (i == 150)
        {
            std::vector<juce::uint8> huge (MidiFilePlayer::maxBytesPerHandOver, 0x11);
            second.addEvent (at (juce::MidiMessage::createSysExMessage (huge.data(), (int) huge.size()), 0));
        }
    }
    first.addEvent (at (noteOff, 1));
    second.addEvent (at (juce::MidiMessage::noteOn (3, 40, (juce::uint8) 80), 1));
    // Long after the crowd has passed: on time again.
    second.addEvent (at (juce::MidiMessage::noteOn (3, 42, (juce::uint8) 80), 2000));
    second.addEvent (at (juce::MidiMessage::noteOn (3, 41, (juce::uint8) 80), 2001));

    expected = firstTick;
    expected.insert (expected.end(), secondTrackTick.begin(), secondTrackTick.end());
    expected.push_back (bytesOf (noteOff));
    expected.push_back (bytesOf (juce::MidiMessage::noteOn (3, 40, (juce::uint8) 80)));
    expected.push_back (bytesOf (juce::MidiMessage::noteOn (3, 42, (juce::uint8) 80)));

    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    file.addTrack (first);
    file.addTrack (second);

    PlayerRig rig;
    ASSERT_TRUE (rig.player.setSequence (file));
    const double samplesPerTick = rig.player.getSamplesPerTick();
    rig.player.setPlaying (true);

    // Blocks of 512 samples, as a host plays them.
    std::vector<size_t> perBlock;
    for (int block = 0; block < 400 && rig.player.isPlaying(); ++block)
    {
        const size_t before = rig.events.size();
        rig.player.beginBlock (512);
        rig.run (512);
        perBlock.push_back (rig.events.size() - before);
        if (block == 10)
        {
            EXPECT_TRUE (rig.player.isCatchingUp());
        }
    }

    EXPECT_FALSE (rig.player.isPlaying());
    EXPECT_FALSE (rig.player.isCatchingUp());
    EXPECT_EQ (rig.player.getOversizedEvents(), 1);

    std::vector<std::vector<int>> arrived;
    for (const auto& e : rig.events)
        arrived.push_back (e.bytes);
    ASSERT_EQ (arrived.size(), expected.size());
    EXPECT_TRUE (arrived == expected) << "every event, in the file's order";

    for (size_t b = 0; b < perBlock.size(); ++b)
        EXPECT_LE (perBlock[b], (size_t) MidiFilePlayer::eventsForBlock (512)) << "block " << b;
    EXPECT_GE (perBlock.size(), (firstTick.size() + secondTrackTick.size()) / (size_t) MidiFilePlayer::eventsForBlock (512));

    // The clock did not wait for the crowded tick: tick 1, long due, follows its last
    // event without delay, and tick 2000 comes at its own time.
    const auto& lastOfTheCrowd = rig.events[firstTick.size() + secondTrackTick.size() - 1];
    EXPECT_GT (lastOfTheCrowd.sample, startOf (1, samplesPerTick) + 512) << "the crowd took blocks";
    EXPECT_LT (rig.events[expected.size() - 3].sample - lastOfTheCrowd.sample, 512);
    EXPECT_EQ (rig.events[expected.size() - 1].sample, startOf (2000, samplesPerTick) + 1);
}

TEST (MidiFilePlayer, ASeekOverManyEventsSkipsThemInBoundedSteps)
{
    // 50,000 events before the middle of the sequence: reaching the position passes over
    // them a block's worth of steps at a time, and plays none of them.
    std::vector<juce::MidiMessage> events;
    for (int i = 0; i < 50000; ++i)
        events.push_back (at (juce::MidiMessage::controllerEvent (1, 7, i % 128), (double) (i / 100)));
    events.push_back (at (noteOn, 500));
    events.push_back (at (noteOff, 1000));

    PlayerRig rig;
    ASSERT_TRUE (rig.player.setSequence (makeFile (events)));
    rig.player.setPosition (0.5f);
    rig.player.setPlaying (true);

    int blocks = 0;
    for (; blocks < 200 && rig.events.empty(); ++blocks)
    {
        rig.player.beginBlock (512);
        rig.run (512);
    }

    ASSERT_EQ (rig.events.size(), 1u);
    EXPECT_EQ (rig.events[0].bytes, (std::vector<int> { 0x90, 60, 100 }));
    EXPECT_GE (blocks, 50000 / MidiFilePlayer::stepsForBlock (512));
}

TEST (MidiFilePlayer, AFileOfManyTracksAndTicksShorterThanASampleCostsTheTimePlayedItsRoomWhateverTheBlocks)
{
    // 8,192 tracks, a tick far shorter than a sample, something on every tick in one
    // track: every tick is due at once, and each walks every track. However long the
    // blocks, the work over a run of them is what the samples played earn and no more
    // (but for what the start may carry over), and no less: the player is never idle.
    // The work is counted from what the walk got through, not by the player's own
    // counter: a tick played took a step and visited every track, an event handed over
    // was looked at. The notes come in order, block after block.
    constexpr int numTracks = 8192;
    constexpr long samples = 1L << 17;
    const auto file = crowdedTracksFile (numTracks);

    for (int blockSize : { 1, 16, 64, 512, 4096 })
    {
        SCOPED_TRACE ("blocks of " + std::to_string (blockSize));
        PlayerRig rig;
        ASSERT_TRUE (rig.player.setSequence (file));
        rig.player.setPlaying (true);

        for (long done = 0; done < samples; done += blockSize)
        {
            rig.player.beginBlock (blockSize);
            rig.run (blockSize);
        }

        const auto work = (long) rig.player.getCurrentTick() * (1 + numTracks) + (long) rig.events.size();
        EXPECT_LE (work, MidiFilePlayer::maxCarriedSteps + MidiFilePlayer::stepsPerSample * samples);
        EXPECT_GE (work, MidiFilePlayer::stepsPerSample * samples - (numTracks + 8)) << "the room was used";
        EXPECT_TRUE (rig.player.isCatchingUp());

        // Note k comes from track k on tick k, its note off on the tick after, before the
        // next note: on 0, off 0, on 1, off 1, ...
        const auto played = rig.notesOnly();
        EXPECT_GT (played.size(), (size_t) 400) << "the music goes on";
        for (size_t i = 0; i < played.size(); ++i)
        {
            ASSERT_EQ (played[i].bytes[0], i % 2 == 0 ? 0x90 : 0x80) << i;
            ASSERT_EQ (played[i].bytes[1], 36 + (int) (i / 2) % 61) << i;
        }
    }

    // The work itself, beyond what the walk shows: the instructions of playing, counted
    // by callgrind in a program of their own, for a quarter of the tracks and for all of
    // them, in short and long blocks. A sample costs about the same whatever the tracks
    // and the blocks' length; a walk that looked at every track again for each step, or
    // a long block that played what all its samples had due at once, would take about
    // four times as many instructions a sample with four times the tracks, or many
    // times as many in long blocks.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zw6-player-work", {}, false);
    ASSERT_TRUE (folder.createDirectory());
    std::vector<juce::File> files;
    for (const int tracks : { numTracks / 4, numTracks })
    {
        files.push_back (folder.getChildFile (juce::String (tracks) + ".mid"));
        juce::FileOutputStream out (files.back());
        ASSERT_TRUE (out.openedOk() && crowdedTracksFile (tracks).writeTo (out));
    }

    std::map<int, std::vector<CountedInstructions::Reading>> byBlock;
    for (const int blockSize : { 1, 512, 4096 })
    {
        SCOPED_TRACE ("counted in blocks of " + std::to_string (blockSize));
        auto& readings = byBlock[blockSize];
        ASSERT_TRUE (CountedInstructions::count (("play:" + std::to_string (blockSize)).c_str(), files, readings));
        EXPECT_TRUE (CountedInstructions::perItemGrowsAtMost (readings[0], readings[1], 1.3)) << "a quarter of the tracks, then all";
    }
    EXPECT_TRUE (CountedInstructions::perItemGrowsAtMost (byBlock[1][1], byBlock[4096][1], 1.3)) << "blocks of 1, then of 4096";
    EXPECT_TRUE (CountedInstructions::perItemGrowsAtMost (byBlock[512][1], byBlock[4096][1], 1.3)) << "blocks of 512, then of 4096";
    folder.deleteRecursively();
}

TEST (MidiFilePlayer, RoomLeftOnAQuietStretchCarriesOverToAChordInBlocksOfOneSample)
{
    // A chord of 300 notes after a quiet stretch, in blocks of one sample: as many notes
    // as may carry over go out in the sample the chord falls due, on the room the quiet
    // blocks left; the rest follow at one a sample, what each sample earns.
    std::vector<juce::MidiMessage> events;
    for (int n = 0; n < 300; ++n)
        events.push_back (at (juce::MidiMessage::noteOn (1 + n / 100, 20 + n % 100, (juce::uint8) 90), 10));
    events.push_back (at (noteOff, 100));

    PlayerRig rig;
    ASSERT_TRUE (rig.player.setSequence (makeFile (events)));
    rig.player.setPlaying (true);
    for (int sample = 0; sample < 1000; ++sample)
    {
        rig.player.beginBlock (1);
        rig.run (1);
    }

    const auto notes = rig.notesOnly();
    ASSERT_EQ (notes.size(), 300u);
    const long chordAt = startOf (10, rig.player.getSamplesPerTick()) + 1;
    const int atOnce = MidiFilePlayer::maxCarriedEvents + MidiFilePlayer::eventsPerSample;
    for (int n = 0; n < 300; ++n)
        EXPECT_EQ (notes[(size_t) n].sample, chordAt + std::max (0, n + 1 - atOnce)) << n;
}

TEST (MidiFilePlayer, ASeekLandsOnTheTickItsFractionOfTheLengthGives)
{
    // Up to the longest length a tick count holds: the product is taken in double
    // precision and truncated, and never lies past the end.
    struct Case { int length; float fraction; int tick; };
    const Case cases[] = {
        { 1000, 0.0f, 0 },
        { 1000, 0.5f, 500 },
        { 1000, 1.0f, 1000 },
        { 2147483647, 0.0f, 0 },
        { 2147483647, 0.25f, 536870911 },
        { 2147483647, 0.5f, 1073741823 },
        { 2147483647, 1.0f, 2147483647 },
        { 2147483000, 0.75f, 1610612250 },
        { 2147483000, 1.0f, 2147483000 },
        { 16777219, 1.0f, 16777219 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.length) + " x " + std::to_string (c.fraction));
        PlayerRig rig;
        ASSERT_TRUE (rig.player.setSequence (makeFile ({ at (noteOn, 0), at (noteOff, c.length) })));
        ASSERT_EQ (rig.player.getLength(), c.length);
        rig.player.setPosition (c.fraction);
        EXPECT_EQ (rig.player.getCurrentTick(), c.tick);

        // From the end the sequence is over at once; from anywhere else the note before
        // the position is not played.
        rig.player.setPlaying (true);
        rig.runInBlocks (4096);
        EXPECT_TRUE (rig.notesOnly().empty() || c.tick == 0);
        EXPECT_EQ (rig.player.isPlaying(), c.tick < c.length);
    }
}

TEST_F (MidiFilePlayerFiles, ASystemExclusiveTooLargeForAFrameworkBufferIsLeftOutAndCounted)
{
    // A dump longer than any framework MIDI buffer can carry, between the notes of a file.
    std::vector<juce::uint8> dump ((size_t) largestMidiEventBytes + 5000, 0x22);
    const auto sysEx = juce::MidiMessage::createSysExMessage (dump.data(), (int) dump.size());
    ASSERT_FALSE (fitsMidiBuffer (sysEx.getRawDataSize()));
    const auto controller = juce::MidiMessage::controllerEvent (1, 7, 90);
    const auto f = write ("dump.mid", makeFile ({ at (noteOn, 0), at (sysEx, 1), at (controller, 1), at (noteOff, 2),
                                                  at (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 80), 3), at (noteOff, 6) }));

    PlayerRig rig;
    ASSERT_TRUE (rig.player.loadFile (f.getFullPathName()));
    rig.player.setPlaying (true);
    for (int block = 0; block < 8 && rig.player.isPlaying(); ++block)
    {
        rig.player.beginBlock (64);
        rig.run (64);
    }

    std::vector<std::vector<int>> arrived;
    for (const auto& e : rig.events)
    {
        EXPECT_TRUE (fitsMidiBuffer ((int) e.bytes.size()));
        if (e.bytes[0] != 0xff)
            arrived.push_back (e.bytes);
    }
    const std::vector<std::vector<int>> expected { { 0x90, 60, 100 }, { 0xb0, 7, 90 }, { 0x80, 60, 0 }, { 0x90, 62, 80 } };
    EXPECT_EQ (arrived, expected) << "every other event, in order";
    EXPECT_EQ (rig.player.getOversizedEvents(), 1);
}
