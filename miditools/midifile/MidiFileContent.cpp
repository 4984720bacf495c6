/*
 * Measures the content and builds it from a framework MIDI file: for each track, one pass sums the
 * message sizes so the byte array is reserved once, and a second pass copies each message's bytes
 * and records its tick, offset and size.
 */
#include "miditools/midifile/MidiFileContent.h"

size_t MidiFileContent::getNumEvents() const noexcept
{
    size_t n = 0;
    for (const auto& track : tracks)
        n += track.events.size();
    return n;
}

size_t MidiFileContent::getMemorySize() const noexcept
{
    // Capacities rather than sizes, so that reserved but unused room is counted.
    size_t bytes = tracks.capacity() * sizeof (Track);
    for (const auto& track : tracks)
        bytes += track.events.capacity() * sizeof (Event) + track.bytes.capacity();
    return bytes;
}

MidiFileContent MidiFileContent::fromMidiFile (const juce::MidiFile& file)
{
    MidiFileContent content;
    content.timeFormat = file.getTimeFormat();
    content.tracks.resize ((size_t) file.getNumTracks());

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        const auto& sequence = *file.getTrack (t);
        auto& track = content.tracks[(size_t) t];

        size_t numBytes = 0;
        for (const auto* holder : sequence)
            numBytes += (size_t) holder->message.getRawDataSize();

        track.events.reserve ((size_t) sequence.getNumEvents());
        track.bytes.reserve (numBytes);

        for (const auto* holder : sequence)
        {
            const auto& message = holder->message;
            const auto size = (size_t) message.getRawDataSize();
            // The offset is the byte count before this message is appended, so messages of 3 and
            // then 2 bytes get offsets 0 and 3.
            track.events.push_back ({ message.getTimeStamp(), (juce::uint32) track.bytes.size(), (juce::uint32) size });
            track.bytes.insert (track.bytes.end(), message.getRawData(), message.getRawData() + size);
        }
    }

    return content;
}
