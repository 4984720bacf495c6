// The MIDI file reader against the framework's reader: the same result for hand-made
// files of every shape a file may take, for ordinary files written by the framework, and
// for damaged copies of them; and work and memory in proportion to the file, counted
// (instructions by callgrind, bytes by the heap).

#include "miditools/midifile/MidiFileReader.h"
#include "support/AllocationCount.h"
#include "support/CountedInstructions.h"
#include "support/HeapInUse.h"
#include "support/MidiFileBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
using MidiFileBytes::Bytes;

/** Whether the reader reads `bytes` as the framework reads `reference` (the same bytes,
    unless a test gives another file to compare with). */
::testing::AssertionResult readsAs (const Bytes& bytes, const Bytes& reference)
{
    juce::MidiFile expected;
    juce::MemoryInputStream in (reference.data(), reference.size(), false);
    const bool frameworkRead = expected.readFrom (in);
    const auto ours = MidiFileReader().read (bytes.data(), bytes.size());

    if (frameworkRead != ours.has_value())
        return ::testing::AssertionFailure() << "the framework " << (frameworkRead ? "reads" : "refuses")
                                             << " the file, the reader " << (ours ? "reads" : "refuses") << " it";
    if (! frameworkRead)
        return ::testing::AssertionSuccess();

    if (ours->timeFormat != expected.getTimeFormat())
        return ::testing::AssertionFailure() << "time format " << ours->timeFormat << ", not " << expected.getTimeFormat();
    if (ours->getNumTracks() != expected.getNumTracks())
        return ::testing::AssertionFailure() << ours->getNumTracks() << " tracks, not " << expected.getNumTracks();

    for (int t = 0; t < expected.getNumTracks(); ++t)
    {
        const auto& sequence = *expected.getTrack (t);
        const auto& track = ours->tracks[(size_t) t];

        if ((int) track.events.size() != sequence.getNumEvents())
            return ::testing::AssertionFailure() << "track " << t << ": " << track.events.size() << " events, not "
                                                 << sequence.getNumEvents();

        for (int i = 0; i < sequence.getNumEvents(); ++i)
        {
            const auto& message = sequence.getEventPointer (i)->message;
            const auto& event = track.events[(size_t) i];
            const Bytes got (track.dataOf (event), track.dataOf (event) + event.size);
            const Bytes want (message.getRawData(), message.getRawData() + message.getRawDataSize());

            if (event.tick != message.getTimeStamp() || got != want)
                return ::testing::AssertionFailure()
                       << "track " << t << " event " << i << ": " << juce::String::toHexString (got.data(), (int) got.size())
                       << " at " << event.tick << ", not " << juce::String::toHexString (want.data(), (int) want.size())
                       << " at " << message.getTimeStamp();
        }
    }

    return ::testing::AssertionSuccess();
}

::testing::AssertionResult readsAsTheFramework (const Bytes& bytes)
{
    return readsAs (bytes, bytes);
}

enum Kind { noteOn = 1, noteOff = 2, other = 4 };

int kindOf (const juce::MidiMessage& m)
{
    return m.isNoteOn() ? noteOn : m.isNoteOff() ? noteOff : other;
}

/** Whether a tick of the file holds note-ons, note-offs and other events together: only
    there does the framework's sort order events by a comparison that is no ordering
    (a note-off goes before a note-on, yet stands level with an event between them),
    and the order it gives is whatever its sort algorithm makes of it. */
bool holdsTicksOfAllKinds (const Bytes& bytes)
{
    juce::MidiFile file;
    juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
    if (! file.readFrom (in, false))
        return false;

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        const auto& sequence = *file.getTrack (t);
        int kinds = 0;
        for (int i = 0; i < sequence.getNumEvents(); ++i)
        {
            const auto& m = sequence.getEventPointer (i)->message;
            if (i > 0 && m.getTimeStamp() != sequence.getEventPointer (i - 1)->message.getTimeStamp())
                kinds = 0;
            if ((kinds |= kindOf (m)) == (noteOn | noteOff | other))
                return true;
        }
    }
    return false;
}

/** The sequence with each tick in the order the reader gives it: the note-offs that
    follow the tick's first note-on moved to just before it, everything else in place. */
juce::MidiMessageSequence inReadingOrder (const juce::MidiMessageSequence& sequence)
{
    juce::MidiMessageSequence ordered;
    for (int start = 0; start < sequence.getNumEvents();)
    {
        const auto time = sequence.getEventPointer (start)->message.getTimeStamp();
        int end = start;
        while (end < sequence.getNumEvents() && sequence.getEventPointer (end)->message.getTimeStamp() == time)
            ++end;

        std::vector<juce::MidiMessage> before, offs, rest;
        for (int i = start; i < end; ++i)
        {
            const auto& m = sequence.getEventPointer (i)->message;
            (rest.empty() && ! m.isNoteOn() ? before : m.isNoteOff() ? offs : rest).push_back (m);
        }
        for (const auto* part : { &before, &offs, &rest })
            for (const auto& m : *part)
                ordered.addEvent (m);
        start = end;
    }
    return ordered;
}

Bytes operator+ (Bytes a, const Bytes& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

Bytes header (int fileType, int numTracks, int division, std::uint32_t length = 6)
{
    Bytes out { 'M', 'T', 'h', 'd' };
    MidiFileBytes::putBigEndian (out, length, 4);
    MidiFileBytes::putBigEndian (out, (std::uint32_t) fileType, 2);
    MidiFileBytes::putBigEndian (out, (std::uint32_t) numTracks, 2);
    MidiFileBytes::putBigEndian (out, (std::uint32_t) division, 2);
    return out;
}

Bytes chunk (const char* name, const Bytes& body, std::int64_t length = -1)
{
    Bytes out (name, name + 4);
    MidiFileBytes::putBigEndian (out, (std::uint32_t) (length < 0 ? (std::int64_t) body.size() : length), 4);
    return out + body;
}

Bytes oneTrack (const Bytes& body) { return header (0, 1, 96) + chunk ("MTrk", body); }

/** A file such as a sequencer writes, through the framework's own writer: several tracks
    of notes (keys struck again while down, note-ons of velocity 0, note-offs, on the
    same ticks as each other and as controllers), controllers, program and pressure
    changes, bends, system exclusive messages and meta events. Without `allKindsInATick`,
    no tick holds note-ons, note-offs and other events together (the clock moves on a
    tick where one would); with it, the file as it is and in the reader's order. */
struct OrdinaryFile
{
    Bytes bytes, inReadingOrder;
};

OrdinaryFile ordinaryFile (juce::Random& random, bool allKindsInATick)
{
    juce::MidiFile file;
    const short formats[] = { 96, 480, 960, 24, (short) ((-25 << 8) | 40), (short) ((-30 << 8) | 80) };
    const auto format = formats[random.nextInt (6)];
    if (format > 0)
        file.setTicksPerQuarterNote (format);
    else
        file.setSmpteTimeFormat (-(format >> 8), format & 0xff);

    const int numTracks = 1 + random.nextInt (5);
    for (int t = 0; t < numTracks; ++t)
    {
        juce::MidiMessageSequence track;
        double time = 0;
        int kindsAtTime = 0;
        const int numEvents = random.nextInt (120);
        for (int i = 0; i < numEvents; ++i)
        {
            if (random.nextInt (10) >= 4)
            {
                const auto step = random.nextInt (random.nextBool() ? 4 : 2000);
                time += step;
                kindsAtTime = step > 0 ? 0 : kindsAtTime;
            }

            const int channel = 1 + random.nextInt (3);
            const int key = 60 + random.nextInt (4);
            juce::MidiMessage m;
            switch (random.nextInt (14))
            {
                case 0: case 1: case 2: case 3: m = juce::MidiMessage::noteOn (channel, key, (juce::uint8) (1 + random.nextInt (127))); break;
                case 4: case 5: m = juce::MidiMessage::noteOff (channel, key, (juce::uint8) random.nextInt (128)); break;
                case 6: m = juce::MidiMessage::noteOn (channel, key, (juce::uint8) 0); break;
                case 7: m = juce::MidiMessage::controllerEvent (channel, random.nextInt (128), random.nextInt (128)); break;
                case 8: m = juce::MidiMessage::programChange (channel, random.nextInt (128)); break;
                case 9: m = juce::MidiMessage::pitchWheel (channel, random.nextInt (16384)); break;
                case 10: m = random.nextBool() ? juce::MidiMessage::channelPressureChange (channel, random.nextInt (128))
                                               : juce::MidiMessage::aftertouchChange (channel, key, random.nextInt (128)); break;
                case 11:
                {
                    juce::uint8 data[40];
                    const int n = 1 + random.nextInt (39);
                    for (int k = 0; k < n; ++k)
                        data[k] = (juce::uint8) random.nextInt (128);
                    m = juce::MidiMessage::createSysExMessage (data, n);
                    break;
                }
                case 12: m = juce::MidiMessage::tempoMetaEvent (200000 + random.nextInt (1000000)); break;
                default: m = random.nextBool() ? juce::MidiMessage::textMetaEvent (1 + random.nextInt (7), "words " + juce::String (i))
                                               : juce::MidiMessage::timeSignatureMetaEvent (3 + random.nextInt (4), 4); break;
            }

            if (! allKindsInATick && (kindsAtTime | kindOf (m)) == (noteOn | noteOff | other))
            {
                time += 1;
                kindsAtTime = 0;
            }
            kindsAtTime |= kindOf (m);
            track.addEvent (m, time);
        }
        file.addTrack (track);
    }

    const auto bytesOf = [&] (const juce::MidiFile& f)
    {
        juce::MemoryOutputStream out;
        f.writeTo (out, numTracks == 1 ? 0 : 1);
        const auto* data = static_cast<const juce::uint8*> (out.getData());
        return Bytes (data, data + out.getDataSize());
    };

    juce::MidiFile ordered;
    if (format > 0)
        ordered.setTicksPerQuarterNote (format);
    else
        ordered.setSmpteTimeFormat (-(format >> 8), format & 0xff);
    for (int t = 0; t < file.getNumTracks(); ++t)
        ordered.addTrack (inReadingOrder (*file.getTrack (t)));

    return { bytesOf (file), bytesOf (ordered) };
}

/** A copy with some damage: bytes changed, cut off, put in or repeated. */
Bytes damaged (Bytes bytes, juce::Random& random)
{
    const int changes = 1 + random.nextInt (3);
    for (int c = 0; c < changes && ! bytes.empty(); ++c)
    {
        const auto at = (size_t) random.nextInt ((int) bytes.size());
        switch (random.nextInt (4))
        {
            case 0: bytes[at] = (juce::uint8) random.nextInt (256); break;
            case 1: bytes.resize (at); break;
            case 2: bytes.insert (bytes.begin() + (std::ptrdiff_t) at, (juce::uint8) random.nextInt (256)); break;
            default:
            {
                const auto n = std::min<size_t> ((size_t) random.nextInt (12), bytes.size() - at);
                const Bytes piece (bytes.begin() + (std::ptrdiff_t) at, bytes.begin() + (std::ptrdiff_t) (at + n));
                bytes.insert (bytes.begin() + (std::ptrdiff_t) at, piece.begin(), piece.end());
                break;
            }
        }
    }
    return bytes;
}
} // namespace

TEST (MidiFileReader, ReadsEveryShapeOfFileAsTheFrameworkDoes)
{
    const Bytes endOfTrack { 0x00, 0xff, 0x2f, 0x00 };
    struct Case { const char* what; Bytes bytes; };
    const Case cases[] = {
        { "running status through meta and system exclusive events",
          oneTrack ({ 0x00, 0x90, 60, 90, 0x10, 0xff, 0x01, 0x02, 'h', 'i', 0x00, 62, 90, 0x00, 0xf0, 0x02, 0x01, 0xf7, 0x05, 64, 0 }) },
        { "a system exclusive message without its closing byte runs into the next event",
          oneTrack (Bytes { 0x00, 0xf0, 0x03, 0x01, 0x02, 0x03, 0x00, 0x90, 60, 90 } + endOfTrack) },
        { "an escaped message", oneTrack (Bytes { 0x00, 0xf7, 0x03, 0xf2, 0x00, 0x01, 0x00, 0x90, 60, 90 } + endOfTrack) },
        { "a note-on of velocity 0 and note-ons meeting their key still down, on one tick",
          oneTrack (Bytes { 0x00, 0x90, 60, 90, 0x00, 60, 80, 0x00, 60, 0, 0x00, 60, 70, 0x00, 0x80, 60, 0 } + endOfTrack) },
        { "note-offs, note-ons and a controller on one tick in the order the framework's sort keeps",
          oneTrack (Bytes { 0x00, 0x80, 61, 0, 0x00, 0xb0, 64, 127, 0x00, 0x90, 60, 90, 0x00, 0xb0, 1, 5, 0x00, 0x90, 62, 90 } + endOfTrack) },
        { "key bytes above 127", oneTrack (Bytes { 0x00, 0x90, 0xbc, 90, 0x00, 0x90, 0x3c, 90, 0x01, 0x90, 0xbc, 80, 0x01, 0x90, 0x3c, 80 } + endOfTrack) },
        { "a track cut in the middle of a note-on", oneTrack ({ 0x00, 0x90, 60, 90, 0x05, 0x90, 62 }) },
        { "a meta event longer than its track", oneTrack ({ 0x00, 0xff, 0x01, 0x40, 'a', 'b' }) },
        { "a meta event whose length never ends", oneTrack ({ 0x00, 0xff, 0x01, 0x81, 0x82, 0x83, 0x84, 0x85, 'a' }) },
        { "data before any status byte", oneTrack ({ 0x00, 60, 90, 0x00, 0x90, 60, 90 }) },
        { "a delta time of five bytes", oneTrack ({ 0x81, 0x82, 0x83, 0x84, 0x05, 0x90, 60, 90 }) },
        { "a delta time at the end of the track", oneTrack ({ 0x00, 0x90, 60, 90, 0x83 }) },
        { "the largest delta times", oneTrack (Bytes { 0xff, 0xff, 0xff, 0x7f, 0x90, 60, 90, 0xff, 0xff, 0xff, 0x7f, 0x80, 60, 0 } + endOfTrack) },
        { "SMPTE time", header (1, 1, 0xe728) + chunk ("MTrk", Bytes { 0x00, 0x90, 60, 90 } + endOfTrack) },
        { "a chunk that is no track among the tracks",
          header (1, 3, 96) + chunk ("MTrk", endOfTrack) + chunk ("XFIH", { 1, 2, 3 }) + chunk ("MTrk", Bytes { 0x00, 0x90, 60, 90 } + endOfTrack) },
        { "a header longer than six bytes", header (1, 1, 96, 10) + Bytes { 0, 0, 0, 0 } + chunk ("MTrk", endOfTrack) },
        { "a header longer than the file", header (1, 1, 96, 100) + chunk ("MTrk", endOfTrack) },
        { "a RIFF wrapper", Bytes { 'R', 'I', 'F', 'F', 0, 0, 0, 40, 'R', 'M', 'I', 'D', 'd', 'a', 't', 'a', 0, 0, 0, 30 }
                                + header (0, 1, 96) + chunk ("MTrk", endOfTrack) },
        { "a RIFF wrapper without a header", Bytes { 'R', 'I', 'F', 'F', 0, 0, 0, 40, 'R', 'M', 'I', 'D', 'd', 'a', 't', 'a' } },
        { "bytes after the last chunk", oneTrack (endOfTrack) + Bytes { 0 } },
        { "a chunk longer than the file", header (0, 1, 96) + chunk ("MTrk", endOfTrack, 5) },
        { "fewer chunks than the header counts", header (1, 2, 96) + chunk ("MTrk", endOfTrack) },
        { "more tracks than a signed count holds, and no chunks", header (1, 40000, 96) },
        { "file type 3", header (3, 1, 96) + chunk ("MTrk", endOfTrack) },
        { "file type 0 with two tracks", header (0, 2, 96) + chunk ("MTrk", endOfTrack) + chunk ("MTrk", endOfTrack) },
        { "a header alone", Bytes { 'M', 'T', 'h', 'd' } },
        { "no bytes", Bytes {} },
        { "text", Bytes { 'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!', '!' } },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (readsAsTheFramework (c.bytes)) << c.what;
}

TEST (MidiFileReader, ReadsOrdinaryFilesAndDamagedCopiesOfThemAsTheFrameworkDoes)
{
    juce::Random random (20240611);
    int read = 0, damagedCompared = 0, damagedCopies = 0;
    for (int f = 0; f < 300; ++f)
    {
        const auto file = ordinaryFile (random, false).bytes;
        ASSERT_TRUE (readsAsTheFramework (file)) << "file " << f;
        read += MidiFileReader().read (file.data(), file.size()).has_value() ? 1 : 0;

        for (int d = 0; d < 12; ++d)
        {
            // Damage that makes a tick of all three kinds leaves the framework's order
            // to its sort algorithm: only whether it reads is compared then.
            const auto copy = damaged (file, random);
            ++damagedCopies;
            if (holdsTicksOfAllKinds (copy))
            {
                juce::MidiFile framework;
                juce::MemoryInputStream in (copy.data(), copy.size(), false);
                ASSERT_EQ (MidiFileReader().read (copy.data(), copy.size()).has_value(), framework.readFrom (in));
                continue;
            }
            ASSERT_TRUE (readsAsTheFramework (copy)) << "file " << f << ", damaged copy " << d;
            ++damagedCompared;
        }
    }
    EXPECT_EQ (read, 300) << "every ordinary file is read";
    EXPECT_GT (damagedCompared, damagedCopies * 9 / 10) << "damaged copies compared event for event";
}

TEST (MidiFileReader, ATickOfNoteOffsNoteOnsAndOtherEventsPutsTheNoteOffsBeforeItsFirstNoteOn)
{
    // Where the framework's order is its sort algorithm's (a tick of all three kinds),
    // the reader moves the note-offs that follow the tick's first note-on to just before
    // it and keeps every other event where it stands. Each file is read as the framework
    // reads the same events in that order (with the note-offs its pairing adds).
    const auto on = [] (int key) { return Bytes { 0x00, 0x90, (juce::uint8) key, 90 }; };
    const auto off = [] (int key) { return Bytes { 0x00, 0x80, (juce::uint8) key, 0 }; };
    const auto cc = [] (int number) { return Bytes { 0x00, 0xb0, (juce::uint8) number, 5 }; };
    const auto track = [] (std::initializer_list<Bytes> events)
    {
        Bytes body;
        for (const auto& e : events)
            body.insert (body.end(), e.begin(), e.end());
        body.insert (body.end(), { 0x00, 0xff, 0x2f, 0x00 });
        return oneTrack (body);
    };

    struct Case { const char* what; Bytes file, inReadingOrder; };
    const Case cases[] = {
        { "a controller between a note-on and a note-off",
          track ({ on (60), cc (1), off (60) }), track ({ off (60), on (60), cc (1) }) },
        { "a controller before them stays first",
          track ({ cc (1), on (60), off (61), on (62), off (62) }), track ({ cc (1), off (61), off (62), on (60), on (62) }) },
        { "a note-off before the first note-on stays where it is",
          track ({ off (60), cc (1), on (61), cc (2), off (61) }), track ({ off (60), cc (1), off (61), on (61), cc (2) }) },
        { "a note-on of velocity 0 is a note-off, keys struck again while down",
          track ({ on (60), on (60), Bytes { 0x00, 0x90, 60, 0 }, cc (64), off (60) }),
          track ({ Bytes { 0x00, 0x90, 60, 0 }, off (60), on (60), on (60), cc (64) }) },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (holdsTicksOfAllKinds (c.file)) << c.what;
        EXPECT_TRUE (readsAs (c.file, c.inReadingOrder)) << c.what;
    }

    // Files such as sequencers write, many of their ticks of all three kinds.
    juce::Random random (20240613);
    int ofAllKinds = 0;
    for (int f = 0; f < 300; ++f)
    {
        const auto file = ordinaryFile (random, true);
        ofAllKinds += holdsTicksOfAllKinds (file.bytes) ? 1 : 0;
        ASSERT_TRUE (readsAs (file.bytes, file.inReadingOrder)) << "file " << f;
    }
    EXPECT_GT (ofAllKinds, 150);
}

TEST (MidiFileReader, WorkAndMemoryGrowInProportionToTheFile)
{
    // The shapes that cost the framework's reader time that grows with the square of
    // their length, at two lengths. The instructions per event, counted by callgrind in
    // a program of their own, stay about the same from the shorter file to the one about
    // four times as long (a tick sorted within itself adds a logarithm); work that grows
    // with the square would take about four times as many per event. The heap holds a
    // small multiple of the file's bytes for the content, and the reading asks it for a
    // few more on the way.
    struct Shape { const char* what; std::function<Bytes (int)> make; };
    const Shape shapes[] = {
        { "one key struck again and again", MidiFileBytes::repeatedNoteOns },
        { "controller changes", MidiFileBytes::controllers },
        { "every key held across the file", MidiFileBytes::heldKeysAcross },
        { "ticks of note-ons, controllers and note-offs", MidiFileBytes::crowdedTicks },
        { "many tracks", MidiFileBytes::manyTracks },
    };
    const int n = 1000;
    constexpr double mostGrowthPerEvent = 1.5;

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zw6-midi-work", {}, false);
    ASSERT_TRUE (folder.createDirectory());
    std::vector<juce::File> files;

    for (const auto& shape : shapes)
    {
        SCOPED_TRACE (shape.what);
        for (const int events : { n, 4 * n })
        {
            const auto bytes = shape.make (events);
            files.push_back (folder.getChildFile (juce::String (files.size()) + ".mid"));
            ASSERT_TRUE (files.back().replaceWithData (bytes.data(), bytes.size()));

            // What the content holds, and what the reading asks of the heap on the way.
            const auto heapBefore = heapBytesInUse();
            AllocationCount::Scope asked;
            auto content = MidiFileReader().read (bytes.data(), bytes.size());
            const auto askedFor = asked.counts().bytes;
            const auto held = heapBytesInUse() - heapBefore;
            ASSERT_TRUE (content.has_value());
            EXPECT_GE (content->getNumEvents(), (size_t) events);
            EXPECT_LE (held, (std::ptrdiff_t) (16 * bytes.size())) << "bytes held for a file of " << bytes.size();
            EXPECT_LE (askedFor, 24 * bytes.size()) << "bytes asked for while reading a file of " << bytes.size();
        }
    }

    std::vector<CountedInstructions::Reading> readings;
    ASSERT_TRUE (CountedInstructions::count ("midi", files, readings));

    for (size_t i = 0; i < std::size (shapes); ++i)
    {
        SCOPED_TRACE (shapes[i].what);
        const auto& small = readings[2 * i];
        const auto& large = readings[2 * i + 1];
        EXPECT_GE (small.read, (long) n);
        EXPECT_GE (large.read, 4L * n);
        EXPECT_TRUE (CountedInstructions::perItemGrowsAtMost (small, large, mostGrowthPerEvent));
    }

    folder.deleteRecursively();
}
