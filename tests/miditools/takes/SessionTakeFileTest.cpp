// A take written to a file, by SAVE MIDI FILE from the page's copy and by the recorder
// itself, is byte for byte the file the framework made of it: its notes paired by the
// framework's matched-pairs update (a note-off put before every note-on that meets its key
// down), the keys still down let go at its end, and written by the framework's writer (but for
// what a track has no form for). Ordinary takes, and random ones of tangled
// notes among other messages. A take of one key struck again and again is taken and
// written in work that grows with it.

#include "miditools/player/MidiFilePlayer.h"
#include "miditools/takes/MidiSessionRecorder.h"
#include "miditools/takes/SessionTake.h"
#include "support/MovedBytes.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace
{
using Bytes = std::vector<juce::uint8>;

/** A take as the recorder holds one: the tempo and time signature at tick 0, then what
    `play` adds. */
juce::MidiMessageSequence takeOf (const std::function<void (juce::MidiMessageSequence&)>& play)
{
    juce::MidiMessageSequence take;
    take.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    take.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);
    play (take);
    return take;
}

void add (juce::MidiMessageSequence& take, const Bytes& bytes, double tick)
{
    take.addEvent (juce::MidiMessage (bytes.data(), (int) bytes.size(), tick));
}

/** The file the framework made of a take: copied, moved to start at its first event as
    the page's copy is (or left where the recorder has it), its notes paired, every key
    still down at the end let go there (in the order of channel and key), written as a
    one-track file. */
Bytes frameworkFileOf (const juce::MidiMessageSequence& take, bool fromFirstEvent)
{
    juce::MidiMessageSequence moved (take);
    if (fromFirstEvent && moved.getNumEvents() > 2)
    {
        const double first = moved.getEventTime (2);
        for (int i = 2; i < moved.getNumEvents(); ++i)
            moved.getEventPointer (i)->message.addToTimeStamp (-first);
    }

    // Without the system common messages, which a track has no form for (the
    // framework's writer puts them in raw).
    juce::MidiMessageSequence copy;
    for (const auto* e : moved)
        if (const auto status = e->message.getRawData()[0]; status <= 0xf0 || status == 0xf7 || status == 0xff)
            copy.addEvent (e->message);
    copy.updateMatchedPairs();

    std::array<bool, 16 * 128> down {};
    for (const auto* e : copy)
    {
        const auto* d = e->message.getRawData();
        if (e->message.getRawDataSize() >= 3 && (d[0] & 0xe0) == 0x80)
            down[(size_t) ((d[0] & 0x0f) << 7 | (d[1] & 0x7f))] = (d[0] & 0xf0) == 0x90 && d[2] != 0;
    }
    const double end = copy.getEndTime();
    for (size_t slot = 0; slot < down.size(); ++slot)
        if (down[slot])
            copy.addEvent (juce::MidiMessage::noteOff ((int) (slot >> 7) + 1, (int) (slot & 0x7f), (juce::uint8) 0), end);

    juce::MidiFile file;
    file.setTicksPerQuarterNote (MidiSessionRecorder::ticksPerQuarterNote);
    file.addTrack (copy);
    juce::MemoryOutputStream out;
    file.writeTo (out, 1);
    const auto* data = static_cast<const juce::uint8*> (out.getData());
    return { data, data + out.getDataSize() };
}

Bytes bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    const auto* data = static_cast<const juce::uint8*> (block.getData());
    return { data, data + block.getSize() };
}

/** Notes of a few keys on two channels (key bytes above 127 among them, as a crafted state
    may hold), note-ons of velocity 0, note-offs, and the other messages a recording holds,
    on ticks that often coincide. */
juce::MidiMessageSequence randomTake (juce::Random& random)
{
    return takeOf ([&random] (juce::MidiMessageSequence& take)
    {
        double tick = random.nextInt (500);
        for (int i = 1 + random.nextInt (120); --i >= 0;)
        {
            tick += random.nextInt (3) == 0 ? random.nextInt (300) : 0;
            const auto channel = (juce::uint8) random.nextInt (2);
            const auto key = (juce::uint8) (random.nextInt (12) == 0 ? 0xbc : 0x3c + random.nextInt (3));
            switch (random.nextInt (10))
            {
                case 0: case 1: case 2: add (take, { (juce::uint8) (0x90 | channel), key, (juce::uint8) (1 + random.nextInt (127)) }, tick); break;
                case 3: add (take, { (juce::uint8) (0x90 | channel), key, 0 }, tick); break;
                case 4: case 5: add (take, { (juce::uint8) (0x80 | channel), key, (juce::uint8) random.nextInt (128) }, tick); break;
                case 6: add (take, { (juce::uint8) (0xb0 | channel), 64, (juce::uint8) (random.nextBool() ? 127 : 0) }, tick); break;
                case 7: add (take, { (juce::uint8) (0xa0 | channel), key, 10 }, tick); break;
                case 8: add (take, { (juce::uint8) (0xd0 | channel), (juce::uint8) random.nextInt (128) }, tick); break;
                default: add (take, { 0xf0, 0x43, 0x10, (juce::uint8) random.nextInt (128), 0xf7 }, tick); break;
            }
        }
    });
}

struct Case
{
    const char* name;
    juce::MidiMessageSequence take;
};

std::vector<Case> ordinaryTakes()
{
    return {
        { "a melody", takeOf ([] (auto& t) {
              for (int i = 0; i < 8; ++i)
              {
                  add (t, { 0x90, (juce::uint8) (60 + i), 100 }, 960.0 + 240 * i);
                  add (t, { 0x80, (juce::uint8) (60 + i), 64 }, 960.0 + 240 * i + 200);
              }
          }) },
        { "a chord held by the sustain pedal", takeOf ([] (auto& t) {
              for (const juce::uint8 key : { 60, 64, 67 })
                  add (t, { 0x90, key, 90 }, 100.0);
              add (t, { 0xb0, 64, 127 }, 150.0);
              for (const juce::uint8 key : { 60, 64, 67 })
                  add (t, { 0x80, key, 0 }, 300.0);
              add (t, { 0xb0, 64, 0 }, 900.0);
          }) },
        { "a key struck again before it was let go", takeOf ([] (auto& t) {
              add (t, { 0x90, 62, 100 }, 10.0);
              add (t, { 0x90, 62, 80 }, 50.0);
              add (t, { 0x90, 62, 70 }, 50.0);
              add (t, { 0x80, 62, 0 }, 90.0);
              add (t, { 0x80, 62, 0 }, 95.0);
          }) },
        { "note-offs as note-ons of velocity 0, on both manuals", takeOf ([] (auto& t) {
              add (t, { 0x90, 48, 100 }, 0.0);
              add (t, { 0x91, 48, 100 }, 0.0);
              add (t, { 0x90, 48, 0 }, 480.0);
              add (t, { 0x91, 48, 0 }, 481.0);
          }) },
        { "bends, pressure, a program change, System Exclusive and a song position", takeOf ([] (auto& t) {
              add (t, { 0xe0, 0, 80 }, 5.0);
              add (t, { 0x90, 60, 100 }, 6.0);
              add (t, { 0xd0, 40 }, 7.0);
              add (t, { 0xc0, 3 }, 8.0);
              add (t, { 0xf0, 0x43, 0x10, 0x4c, 0x00, 0xf7 }, 9.0);
              add (t, { 0xf2, 0x10, 0x02 }, 10.0);
              add (t, { 0x80, 60, 0 }, 200000.0);   // long deltas take several bytes
          }) },
    };
}
} // namespace

TEST (SessionTakeFile, IsWhatTheFrameworksPairingAndWriterMadeOfTheTake)
{
    auto cases = ordinaryTakes();
    juce::Random random (6011);
    for (int i = 0; i < 300; ++i)
        cases.push_back ({ "random", randomTake (random) });

    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("take-files");
    folder.createDirectory();
    size_t takesWithAddedNoteOffs = 0;

    for (size_t n = 0; n < cases.size(); ++n)
    {
        const auto& c = cases[n];
        SCOPED_TRACE (std::string (c.name) + " " + std::to_string (n));

        MidiSessionRecorder recorder;
        recorder.replaceTake (&c.take);
        const auto byRecorder = folder.getChildFile ("recorder.mid");
        ASSERT_TRUE (recorder.writeMidiFile (byRecorder));
        EXPECT_EQ (bytesOf (byRecorder), frameworkFileOf (c.take, false)) << "written by the recorder";

        MidiFilePlayer player;
        SessionTake take (recorder, player);
        ASSERT_TRUE (take.take());
        const auto byPage = folder.getChildFile ("page.mid");
        ASSERT_TRUE (take.writeMidiFile (byPage));
        const auto expected = frameworkFileOf (c.take, true);
        EXPECT_EQ (bytesOf (byPage), expected) << "written from the page's copy";

        juce::MidiMessageSequence paired (c.take);
        paired.updateMatchedPairs();
        takesWithAddedNoteOffs += paired.getNumEvents() > c.take.getNumEvents() ? 1u : 0u;
    }

    // The takes held what the comparison is about: keys struck while down.
    EXPECT_GT (takesWithAddedNoteOffs, cases.size() / 2);
    folder.deleteRecursively();
}

TEST (SessionTakeFile, ATakeOfOneKeyStruckAgainAndAgainIsTakenAndWrittenInWorkThatGrowsWithIt)
{
    // 50,000 strokes of one key a tick apart, never let go (a stuck sustain pedal). The
    // framework's pairing puts a note-off before each stroke but the first by shifting
    // the rest of the take along: some 10^10 bytes shifted for this take, growing with the
    // square of it. Each step's work is counted in the bytes shifted while it runs.
    constexpr int strokes = 50000;
    const auto struck = takeOf ([] (auto& t) {
        for (int i = 0; i < strokes; ++i)
            add (t, { 0x90, 60, 100 }, 240.0 + i);
    });

    MidiSessionRecorder recorder;
    recorder.replaceTake (&struck);
    MidiFilePlayer player;
    SessionTake take (recorder, player);
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("struck");
    folder.createDirectory();

    struct Step
    {
        const char* what;
        std::function<bool()> run;
    };
    const Step steps[] {
        { "the take ended into the player", [&] { return take.take(); } },
        { "SAVE MIDI FILE from the player's copy", [&] { return take.writeMidiFile (folder.getChildFile ("page.mid")); } },
        { "the recorder writing its take", [&] { return recorder.writeMidiFile (folder.getChildFile ("recorder.mid")); } },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        MovedBytes::Count count;
        ASSERT_TRUE (step.run());
        // A few copies of the take at the most, in the tens of bytes an event.
        EXPECT_LE (count.bytes(), (std::uint64_t) strokes * 32) << "bytes shifted for a take of " << strokes << " events";
    }

    // Every stroke is in the player's copy, with the note-off added before each but the first.
    EXPECT_EQ (player.getContent().getNumEvents(), (size_t) (2 + 2 * strokes - 1));
    folder.deleteRecursively();
}
