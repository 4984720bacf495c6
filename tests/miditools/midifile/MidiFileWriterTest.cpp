// What the writer makes of events a track has no form for, and of distances longer than
// a variable-length quantity holds: a file every reader reads on through, its notes at
// their ticks. The framework's writer puts the link's system common messages in raw
// (a reader then takes their bytes for data and reads the rest of the track wrong) and
// drops the top bits of a long distance (what follows lands hours early).

#include "miditools/midifile/MidiFileWriter.h"
#include "miditools/midifile/MidiFileReader.h"

#include <gtest/gtest.h>

namespace
{
using Bytes = std::vector<juce::uint8>;

MidiFileContent oneTrack (const std::vector<std::pair<double, Bytes>>& events)
{
    MidiFileContent content;
    content.timeFormat = 480;
    auto& track = content.tracks.emplace_back();
    for (const auto& [tick, bytes] : events)
    {
        track.events.push_back ({ tick, (juce::uint32) track.bytes.size(), (juce::uint32) bytes.size() });
        track.bytes.insert (track.bytes.end(), bytes.begin(), bytes.end());
    }
    return content;
}

/** The events of the first track as the framework's reader reads the file, with ticks. */
std::vector<std::pair<double, Bytes>> readBack (const juce::MemoryOutputStream& written)
{
    juce::MemoryInputStream in (written.getData(), written.getDataSize(), false);
    juce::MidiFile file;
    std::vector<std::pair<double, Bytes>> events;
    if (! file.readFrom (in) || file.getNumTracks() != 1)
        return events;
    for (const auto* e : *file.getTrack (0))
    {
        const auto* d = e->message.getRawData();
        events.push_back ({ e->message.getTimeStamp(), Bytes (d, d + e->message.getRawDataSize()) });
    }
    return events;
}
} // namespace

TEST (MidiFileWriter, SystemCommonMessagesNeverReachTheFile)
{
    const Bytes noteOn { 0x90, 60, 100 }, noteOff { 0x90, 60, 0 };
    for (const auto& common : std::vector<Bytes> { { 0xf1, 0x23 }, { 0xf2, 0x10, 0x02 }, { 0xf3, 0x05 }, { 0xf6 } })
    {
        SCOPED_TRACE ((int) common[0]);
        juce::MemoryOutputStream out;
        ASSERT_TRUE (MidiFileWriter::write (oneTrack ({ { 0, noteOn }, { 10, common }, { 20, noteOff }, { 30, { 0xb0, 64, 127 } } }), out, 1));

        const auto events = readBack (out);
        const std::vector<std::pair<double, Bytes>> expected { { 0, noteOn }, { 20, noteOff }, { 30, { 0xb0, 64, 127 } }, { 30, { 0xff, 0x2f, 0 } } };
        EXPECT_EQ (events, expected);

        // Nor does our own reader find anything but the notes, the pedal and the end.
        const auto content = MidiFileReader().read (out.getData(), out.getDataSize());
        ASSERT_TRUE (content.has_value());
        EXPECT_EQ (content->getNumEvents(), 4u);
    }
}

TEST (MidiFileWriter, ADistanceLongerThanAVariableLengthQuantityHoldsKeepsWhatFollowsInTime)
{
    // Just within, just past, and several times past 0x0FFFFFFF ticks.
    for (const double gap : { 268435455.0, 268435456.0, 1000000000.0, 2147483000.0 })
    {
        SCOPED_TRACE (gap);
        juce::MemoryOutputStream out;
        ASSERT_TRUE (MidiFileWriter::write (oneTrack ({ { 100, { 0x90, 60, 100 } }, { 100 + gap, { 0x90, 60, 0 } }, { 100 + gap + 5, { 0x90, 61, 90 } },
                                                       { 100 + gap + 5, { 0xff, 0x2f, 0x00 } } }),
                                            out, 1));
        // The bridges are empty text events, which readers pass over.
        std::vector<std::pair<double, Bytes>> notes;
        for (const auto& e : readBack (out))
            if (e.second != Bytes { 0xff, 0x01, 0x00 })
                notes.push_back (e);
        const std::vector<std::pair<double, Bytes>> expected { { 100, { 0x90, 60, 100 } }, { 100 + gap, { 0x90, 60, 0 } },
                                                                { 100 + gap + 5, { 0x90, 61, 90 } }, { 100 + gap + 5, { 0xff, 0x2f, 0x00 } } };
        EXPECT_EQ (notes, expected);
    }
}
