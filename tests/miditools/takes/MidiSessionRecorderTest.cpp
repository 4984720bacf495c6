#include "miditools/takes/MidiSessionRecorder.h"
#include "tests/miditools/MidiTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
    std::vector<std::pair<double, std::vector<int>>> contentsOf (const juce::MidiMessageSequence& s)
    {
        std::vector<std::pair<double, std::vector<int>>> result;

        for (int i = 0; i < s.getNumEvents(); ++i)
        {
            const auto& m = s.getEventPointer (i)->message;
            result.push_back ({ m.getTimeStamp(), std::vector<int> (m.getRawData(), m.getRawData() + m.getRawDataSize()) });
        }

        return result;
    }

    /** The keys struck in a take, in its order. */
    std::vector<int> notesStruckIn (const juce::MidiMessageSequence& s)
    {
        std::vector<int> notes;
        for (const auto* e : s)
            if (e->message.isNoteOn())
                notes.push_back (e->message.getNoteNumber());
        return notes;
    }

    struct RecordingSession
    {
        explicit RecordingSession (double rate = 44100.0, int block = 512)
        {
            recorder.prepare (rate, block);
            recorder.reset();
            recorder.recording = true;
        }

        void block (const std::vector<TestEvent>& events, int numSamples)
        {
            recorder.recordBlock (makeBuffer (events), numSamples);
        }

        MidiSessionRecorder recorder;
    };

    using Contents = std::vector<std::pair<double, std::vector<int>>>;
    const std::pair<double, std::vector<int>> tempo120 { 0.0, { 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20 } };
    const std::pair<double, std::vector<int>> fourFour { 0.0, { 0xff, 0x58, 0x04, 0x04, 0x02, 0x01, 0x60 } };
}

TEST (MidiSessionRecorder, StartsWithTempoAndTimeSignatureAndDefaults)
{
    MidiSessionRecorder r;
    EXPECT_FALSE (r.recording);
    EXPECT_EQ (r.blockSize, 256);
    EXPECT_DOUBLE_EQ (r.samplesPerTick, 45.9375);
    EXPECT_EQ (r.quantiseGrid, 240);
    EXPECT_TRUE (r.isEmpty());
    EXPECT_EQ (contentsOf (r.getSequence()), (Contents { tempo120, fourFour }));
}

TEST (MidiSessionRecorder, TicksFollowTheRealBlockLengths)
{
    RecordingSession s;
    s.block ({ { 46, { 0x90, 60, 100 } }, { 100, { 0x80, 60, 0 } } }, 512);
    s.block ({ { 0, { 0xb3, 7, 1 } } }, 300);   // a short block
    s.block ({ { 0, { 0xe0, 0, 64 } } }, 512);

    // 44100 Hz at 120 BPM: 45.9375 samples per tick, to the nearest tick.
    EXPECT_EQ (contentsOf (s.recorder.getSequence()),
               (Contents { tempo120, fourFour,
                           { 1.0, { 0x90, 60, 100 } }, { 2.0, { 0x80, 60, 0 } },
                           { 11.0, { 0xb3, 7, 1 } },        // 512 / 45.9375 = 11.15
                           { 18.0, { 0xe0, 0, 64 } } }));   // 812 / 45.9375 = 17.68
}

TEST (MidiSessionRecorder, EachTimeIsTheNearestTickToWhereItWasPlayed)
{
    // 44100 Hz at 120 BPM: a tick lasts 45.9375 samples. Strokes that fall inside a tick
    // go to the nearer of its two ends, never more than half a tick from where they were
    // played; a stroke just before a tick's end belongs to that end, not to the tick
    // before it.
    struct Case { int sample; double tick; };
    const Case cases[] {
        { 0, 0.0 },        // on a tick
        { 22, 0.0 },       // 0.479 of a tick
        { 23, 1.0 },       // 0.501
        { 45, 1.0 },       // 0.980: just before the first tick's end
        { 46, 1.0 },       // 1.001
        { 68, 1.0 },       // 1.480
        { 69, 2.0 },       // 1.502
        { 459, 10.0 },     // 9.992
        { 4363, 95.0 },    // 94.977
        { 4410, 96.0 },    // exactly 96
    };

    for (const auto& c : cases)
    {
        RecordingSession s;
        s.block ({ { c.sample, { 0x90, 60, 100 } } }, 44100);
        const auto contents = contentsOf (s.recorder.getSequence());
        ASSERT_EQ (contents.size(), 3u);
        EXPECT_EQ (contents[2].first, c.tick) << "sample " << c.sample;
        EXPECT_LE (std::abs (contents[2].first - c.sample / 45.9375), 0.5) << "sample " << c.sample;
    }

    // Later blocks too: the block lengths add up exactly before the time is rounded.
    RecordingSession s;
    s.block ({}, 500);
    s.block ({ { 312, { 0x90, 61, 100 } } }, 500);   // sample 812: tick 17.676
    EXPECT_EQ (contentsOf (s.recorder.getSequence()).back().first, 18.0);
}

TEST (MidiSessionRecorder, NotRecordingNeitherStoresNorAdvances)
{
    RecordingSession s;
    s.recorder.recording = false;
    s.block ({ { 0, { 0x90, 60, 100 } } }, 512);
    s.recorder.recording = true;
    s.block ({ { 46, { 0x90, 61, 100 } } }, 512);
    EXPECT_EQ (contentsOf (s.recorder.getSequence()), (Contents { tempo120, fourFour, { 1.0, { 0x90, 61, 100 } } }));
}

TEST (MidiSessionRecorder, ResetStartsANewRecordingAndTimeBase)
{
    RecordingSession s;
    s.block ({ { 0, { 0x90, 60, 100 } } }, 512);
    s.block ({}, 512);
    s.recorder.reset();
    s.block ({ { 46, { 0x90, 62, 100 } } }, 512);
    EXPECT_EQ (contentsOf (s.recorder.getSequence()), (Contents { tempo120, fourFour, { 1.0, { 0x90, 62, 100 } } }));

    // Events still on their way when a reset comes belong to the old recording.
    s.block ({ { 0, { 0x90, 64, 100 } } }, 512);
    s.recorder.reset();
    EXPECT_TRUE (s.recorder.isEmpty());
}

TEST (MidiSessionRecorder, ATakeGoesOnAcrossPreparationsAtItsOwnTime)
{
    // 4410 samples at 44100 Hz (96 ticks) with a key struck and held, then the host
    // prepares again; what follows is counted at the new rate from tick 96, and the key
    // stays down until it is let go.
    struct Case { const char* name; double rate; int block; double samplesPerTick; };
    const Case cases[] {
        { "the same settings", 44100.0, 512, 45.9375 },
        { "another block size", 44100.0, 256, 45.9375 },
        { "another rate", 48000.0, 512, 50.0 },
        { "a lower rate", 22050.0, 64, 22.96875 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordingSession s;
        s.block ({ { 46, { 0x90, 60, 100 } } }, 2205);
        s.block ({ { 0, { 0x90, 64, 90 } } }, 2205);
        const auto before = s.recorder.getTakeIdentity();

        s.recorder.prepare (c.rate, c.block);
        s.block ({ { (int) (10 * c.samplesPerTick), { 0x80, 60, 0 } } }, c.block);
        s.block ({ { (int) (20 * c.samplesPerTick), { 0x90, 72, 80 } }, { 0, { 0x80, 64, 0 } } }, 4 * c.block);

        EXPECT_EQ (s.recorder.getTakeIdentity().take, before.take) << "one take";
        Contents expected { tempo120, fourFour, { 1.0, { 0x90, 60, 100 } }, { 48.0, { 0x90, 64, 90 } },
                            { 106.0, { 0x80, 60, 0 } },
                            { std::floor (96.0 + c.block / c.samplesPerTick + 0.5), { 0x80, 64, 0 } },
                            { std::floor (96.0 + c.block / c.samplesPerTick + 20.0 + 0.5), { 0x90, 72, 80 } } };
        std::stable_sort (expected.begin(), expected.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
        EXPECT_EQ (contentsOf (s.recorder.getSequence()), expected);
    }
}

TEST (MidiSessionRecorder, ATakeSomethingReplacesIsSetAsideFirst)
{
    // Only the musician throws a take away: whatever else replaces one hands it to
    // onSetAside first, unless it was written to a file as it stands.
    const juce::MidiMessageSequence* none = nullptr;
    juce::MidiMessageSequence restored;
    restored.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    restored.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);
    restored.addEvent (juce::MidiMessage::noteOn (1, 50, (juce::uint8) 90), 7.0);

    struct Case
    {
        const char* name;
        std::function<void (MidiSessionRecorder&)> replace;
        std::vector<int> setAside;   // the first note of each take set aside
        bool latestIsEmpty;
    };
    const Case cases[] {
        { "a new take", [] (auto& r) { r.reset(); }, { 60 }, true },
        { "a state with a take", [&] (auto& r) { r.replaceTake (&restored); }, { 60 }, false },
        { "a state without one", [&] (auto& r) { r.replaceTake (none); }, { 60 }, true },
        { "the same take given back", [] (auto& r)
          {
              const auto same = r.getSequence();
              r.replaceTake (&same);
          }, {}, false },
        { "a file loaded in its place", [] (auto& r) { r.setAsideLatest(); r.setAsideLatest(); }, { 60 }, false },
        { "a restored take, then playing", [&] (auto& r)
          {
              r.replaceTake (&restored);
              r.recordBlock (makeBuffer ({ { 0, { 0x90, 70, 100 } } }), 512);
              r.getTakeIdentity();
          }, { 60, 50 }, false },
        { "the musician's discard", [] (auto& r) { r.discard(); }, {}, true },
        { "a take written as it stands", [] (auto& r)
          {
              const juce::TemporaryFile file (".mid");
              ASSERT_TRUE (r.writeMidiFile (file.getFile()));
              r.reset();
          }, {}, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordingSession s;
        std::vector<int> setAside;
        s.recorder.onSetAside = [&] (const juce::MidiMessageSequence& take, MidiSessionRecorder::SetAside)
        {
            EXPECT_GT (take.getNumEvents(), 2);
            if (take.getNumEvents() > 2)
                setAside.push_back (take.getEventPointer (2)->message.getNoteNumber());
            return true;
        };
        s.block ({ { 0, { 0x90, 60, 100 } }, { 100, { 0x80, 60, 0 } } }, 512);
        c.replace (s.recorder);
        EXPECT_EQ (setAside, c.setAside);
        EXPECT_EQ (s.recorder.isEmpty(), c.latestIsEmpty);
    }
}

TEST (MidiSessionRecorder, ATakeThatCouldNotBeSetAsideStaysTheRecordersOwn)
{
    // The set-aside says it could not write the take (a full disk): the take is the
    // musician's only copy, so nothing takes its place, it is not counted written, and
    // the next set-aside tries again.
    using SetAside = MidiSessionRecorder::SetAside;
    juce::MidiMessageSequence restored;
    restored.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    restored.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);
    restored.addEvent (juce::MidiMessage::noteOn (1, 50, (juce::uint8) 90), 7.0);
    restored.addEvent (juce::MidiMessage::noteOff (1, 50), 1000.0);

    struct Case
    {
        const char* name;
        std::function<bool (MidiSessionRecorder&)> replace;   // what the replacement said
        SetAside why;
        std::vector<int> latest;     // the notes struck in the latest take afterwards
    };
    const Case cases[] {
        { "a new take", [] (auto& r) { return r.reset(); }, SetAside::newTake, { 60, 62 } },
        { "a state with a take", [&] (auto& r) { return r.replaceTake (&restored); }, SetAside::replaced, { 60, 62 } },
        { "a state without one", [] (auto& r) { return r.replaceTake (nullptr); }, SetAside::replaced, { 60, 62 } },
        { "a file loaded in its place", [] (auto& r) { return r.setAsideLatest(); }, SetAside::fileLoaded, { 60, 62 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordingSession s;
        std::vector<SetAside> asked;
        bool writable = false;
        std::vector<std::vector<int>> written;
        s.recorder.onSetAside = [&] (const juce::MidiMessageSequence& take, SetAside why)
        {
            asked.push_back (why);
            if (writable)
                written.push_back (notesStruckIn (take));
            return writable;
        };
        s.block ({ { 0, { 0x90, 60, 100 } }, { 100, { 0x80, 60, 0 } } }, 512);

        EXPECT_FALSE (c.replace (s.recorder)) << "told that nothing took its place";
        EXPECT_EQ (asked, (std::vector<SetAside> { c.why }));
        s.block ({ { 0, { 0x90, 62, 100 } }, { 100, { 0x80, 62, 0 } } }, 512);
        EXPECT_EQ (notesStruckIn (s.recorder.getSequence()), c.latest) << "the recording goes on with it";
        MidiSessionRecorder::Take unwritten;
        ASSERT_TRUE (s.recorder.copyUnwrittenTake (unwritten)) << "still work a save or the quit keeps";
        EXPECT_EQ (notesStruckIn (unwritten.sequence), c.latest);

        // Once the disk has room, the next new take sets the whole take aside.
        writable = true;
        EXPECT_TRUE (s.recorder.reset());
        EXPECT_EQ (written, (std::vector<std::vector<int>> { c.latest }));
        EXPECT_TRUE (s.recorder.isEmpty());
    }

    // A take a state brought back, then playing: the playing goes on the end of it.
    RecordingSession s;
    s.recorder.onSetAside = [] (const juce::MidiMessageSequence&, SetAside) { return false; };
    ASSERT_TRUE (s.recorder.replaceTake (&restored)) << "nothing to set aside yet";
    s.block ({ { 0, { 0x90, 70, 100 } }, { 100, { 0x80, 70, 0 } } }, 512);
    EXPECT_EQ (notesStruckIn (s.recorder.getSequence()), (std::vector<int> { 50, 70 })) << "one take";
    s.block ({ { 0, { 0x90, 72, 100 } } }, 512);
    const auto joined = s.recorder.getSequence();
    EXPECT_EQ (notesStruckIn (joined), (std::vector<int> { 50, 70, 72 }));
    double at70 = -1.0, at72 = -1.0;
    for (const auto* e : joined)
    {
        if (e->message.isNoteOn() && e->message.getNoteNumber() == 70) at70 = e->message.getTimeStamp();
        if (e->message.isNoteOn() && e->message.getNoteNumber() == 72) at72 = e->message.getTimeStamp();
    }
    EXPECT_GE (at70, 1000.0) << "after the end of the restored take";
    EXPECT_NEAR (at72 - at70, 512.0 / s.recorder.samplesPerTick, 1.0) << "what is recorded later keeps its distance";
    MidiSessionRecorder::Take unwritten;
    ASSERT_TRUE (s.recorder.copyUnwrittenTake (unwritten));
    EXPECT_EQ (notesStruckIn (unwritten.sequence), (std::vector<int> { 50, 70, 72 }));
}

TEST (MidiSessionRecorder, RealTimeBytesAndBrokenMessagesAreNeverRecorded)
{
    // The link's own timing is no playing; a message cut short, or System Exclusive
    // without its start or with a status inside, would be read past its end by whatever
    // plays the take. (A block's buffer itself keeps out bare data bytes, and cuts a
    // message too long to its length.)
    const std::vector<TestEvent> played {
        { 0, { 0xf8 } }, { 0, { 0x90, 60, 100 } }, { 1, { 0xfa } }, { 2, { 0xfb } }, { 3, { 0xfc } },
        { 4, { 0xfe } }, { 5, { 0xff } }, { 6, { 0xc0, 5 } }, { 7, { 0x90 } }, { 9, { 0xf0 } },
        { 10, { 0xf7 } }, { 11, { 0x90, 61 } }, { 13, { 0xf0, 0x90, 0xf7 } }, { 14, { 0xf4 } },
        { 15, { 0xf0, 0x43, 0x10, 0xf7 } }, { 16, { 0xf2, 0, 4 } }, { 17, { 0xf6 } }, { 18, { 0xb0, 200, 1 } },
    };
    RecordingSession s;
    s.block (played, 512);

    EXPECT_EQ (contentsOf (s.recorder.getSequence()),
               (Contents { tempo120, fourFour, { 0.0, { 0x90, 60, 100 } }, { 0.0, { 0xc0, 5 } },
                           { 0.0, { 0xf0, 0x43, 0x10, 0xf7 } }, { 0.0, { 0xf2, 0, 4 } }, { 0.0, { 0xf6 } } }));
    EXPECT_EQ (s.recorder.getRefusedEventCount(), 7u) << "the broken ones are counted, the real-time ones are not";
}

TEST (MidiSessionRecorder, TempoAndRateSetTheTimeBase)
{
    MidiSessionRecorder r;
    r.tempo = 60.0;
    r.prepare (48000.0, 128);
    EXPECT_EQ (r.quarterLength, 1000000);
    EXPECT_DOUBLE_EQ (r.samplesPerTick, 100.0);

    r.reset();
    r.recording = true;
    // 100 samples a tick: half a tick is the boundary, a tie going to the later tick.
    r.recordBlock (makeBuffer ({ { 49, { 0x90, 60, 1 } }, { 50, { 0x90, 61, 1 } } }), 128);
    const auto c = contentsOf (r.getSequence());
    ASSERT_EQ (c.size(), 4u);
    EXPECT_EQ (c[0].second, (std::vector<int> { 0xff, 0x51, 0x03, 0x0f, 0x42, 0x40 }));
    EXPECT_EQ (c[2].first, 0.0);
    EXPECT_EQ (c[3].first, 1.0);
}

TEST (MidiSessionRecorder, QuantisesNoteOnsOnlyWithTiesRoundingUp)
{
    RecordingSession s (48000.0, 4800);
    s.recorder.tempo = 60.0;
    s.recorder.prepare (48000.0, 4800);    // 100 samples per tick
    s.recorder.quantise = true;
    s.recorder.quantiseGrid = 10;
    s.block ({ { 1490, { 0x90, 60, 100 } },   // tick 14.9 -> 10
               { 1500, { 0x90, 61, 100 } },   // tick 15 -> 20 (tie)
               { 1700, { 0x80, 60, 0 } },     // not quantised: 17
               { 1800, { 0x90, 62, 0 } } },   // velocity 0 is a note off: 18
             4800);

    const auto c = contentsOf (s.recorder.getSequence());
    ASSERT_EQ (c.size(), 6u);
    EXPECT_EQ (c[2], (std::pair<double, std::vector<int>> { 10.0, { 0x90, 60, 100 } }));
    EXPECT_EQ (c[3], (std::pair<double, std::vector<int>> { 17.0, { 0x80, 60, 0 } }));
    EXPECT_EQ (c[4], (std::pair<double, std::vector<int>> { 18.0, { 0x90, 62, 0 } }));
    EXPECT_EQ (c[5], (std::pair<double, std::vector<int>> { 20.0, { 0x90, 61, 100 } }));
}

TEST (MidiSessionRecorder, RebaseMovesTheFirstEventToTickZero)
{
    RecordingSession s (44100.0, 44100);
    s.block ({}, 44100);
    s.block ({ { 0, { 0x90, 60, 100 } }, { 22050, { 0x80, 60, 0 } } }, 44100);   // ticks 960 and 1440
    s.recorder.rebaseToFirstEvent();
    EXPECT_EQ (contentsOf (s.recorder.getSequence()),
               (Contents { tempo120, fourFour, { 0.0, { 0x90, 60, 100 } }, { 480.0, { 0x80, 60, 0 } } }));

    MidiSessionRecorder empty;
    empty.rebaseToFirstEvent();
    EXPECT_EQ (empty.getSequence().getNumEvents(), 2);
}

TEST (MidiSessionRecorder, KeepsLongSysExAndCountsWhatDoesNotFit)
{
    RecordingSession s;
    std::vector<int> sysex (300, 0x11);
    sysex.front() = 0xf0;
    sysex.back() = 0xf7;
    s.block ({ { 0, sysex } }, 512);
    auto c = contentsOf (s.recorder.getSequence());
    ASSERT_EQ (c.size(), 3u);
    EXPECT_EQ (c[2].second, sysex);

    // Far more than the ring holds between two collections: the rest is counted.
    std::vector<TestEvent> many;
    for (int i = 0; i < 20000; ++i)
        many.push_back ({ 0, { 0x90, 60, 100 } });

    s.block (many, 512);
    // Beside the tempo, the time signature and the System Exclusive message, the take
    // holds a marker where the events were lost.
    const auto stored = s.recorder.getSequence().getNumEvents() - 4;
    EXPECT_GT (stored, 0);
    EXPECT_LT (stored, 20000);
    EXPECT_EQ ((uint64_t) stored + s.recorder.getDroppedEventCount(), 20000u);
}

//==============================================================================
class MidiSessionRecorderFile : public ::testing::Test
{
protected:
    void TearDown() override { file.deleteFile(); }

    juce::File file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("session.mid");
};

TEST_F (MidiSessionRecorderFile, WritesTheExpectedBytes)
{
    RecordingSession s;
    s.block ({ { 0, { 0x90, 60, 100 } }, { 46, { 0x90, 62, 100 } } }, 512);
    s.block ({ { 100, { 0x80, 60, 64 } } }, 512);

    file.replaceWithText ("an older, longer file that must not survive in any part");
    ASSERT_TRUE (s.recorder.writeMidiFile (file));

    juce::MemoryBlock written;
    ASSERT_TRUE (file.loadFileAsData (written));

    const std::vector<int> expected {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0x01, 0xe0,
        'M', 'T', 'r', 'k', 0, 0, 0, 33,
        0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20,
        0x00, 0xff, 0x58, 0x04, 0x04, 0x02, 0x01, 0x60,
        0x00, 0x90, 60, 100,
        0x01, 62, 100,            // running status
        0x0c, 0x80, 60, 64,       // tick 13
        0x00, 62, 0,              // the key still down, let go at the take's end
        0x00, 0xff, 0x2f, 0x00 };

    const auto* bytes = static_cast<const juce::uint8*> (written.getData());
    EXPECT_EQ (std::vector<int> (bytes, bytes + written.getSize()), expected);
}

TEST_F (MidiSessionRecorderFile, EmptyRecordingWritesNothing)
{
    MidiSessionRecorder r;
    EXPECT_FALSE (r.writeMidiFile (file));
    EXPECT_FALSE (file.exists());
}

TEST_F (MidiSessionRecorderFile, UnwritableFolderFails)
{
    RecordingSession s;
    s.block ({ { 0, { 0x90, 60, 100 } } }, 512);
    EXPECT_FALSE (s.recorder.writeMidiFile (juce::File ("/proc/zw6-no-such-folder/session.mid")));
}
