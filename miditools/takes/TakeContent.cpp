/*
 * Turns a recorded take into MidiFileContent with one track at the recorder's ticks per quarter
 * note and each event at its timestamp as tick. Where NotePairing reports a note-on meeting its
 * key still down, the added note-off goes just before that note-on at the same tick. Two passes
 * with fresh pairings run alike: the first counts events and bytes so the track's arrays are
 * reserved once, and the second appends.
 */
#include "miditools/takes/TakeContent.h"
#include "miditools/takes/MidiSessionRecorder.h"
#include "miditools/midifile/NotePairing.h"

namespace TakeContent
{
namespace
{
    /** True when the event is a note-on before which the pairing adds a note-off. */
    bool addsNoteOff (NotePairing& pairing, size_t index, const juce::uint8* data, size_t size) noexcept
    {
        // take runs for every event before the role test, so the pairing advances alike in both
        // passes.
        return pairing.take (index, data, size).byEvent != NotePairing::none
               && NotePairing::roleOf (data, size) == NotePairing::Role::noteOn;
    }
}

MidiFileContent of (const juce::MidiMessageSequence& take)
{
    // Counted first, so that the track's arrays are made once at their size.
    size_t numEvents = 0, numBytes = 0;
    {
        NotePairing pairing;
        size_t index = 0;
        for (const auto* holder : take)
        {
            const auto& message = holder->message;
            const auto size = (size_t) message.getRawDataSize();
            const bool added = addsNoteOff (pairing, index++, message.getRawData(), size);
            numEvents += added ? 2 : 1;
            // An added note-off is one more event of three bytes, so a 3-byte note-on that adds
            // one counts 2 events and 6 bytes.
            numBytes += size + (added ? 3 : 0);
        }
    }

    MidiFileContent content;
    content.timeFormat = (short) MidiSessionRecorder::ticksPerQuarterNote;
    auto& track = content.tracks.emplace_back();
    track.events.reserve (numEvents);
    track.bytes.reserve (numBytes);

    auto append = [&track] (double tick, const juce::uint8* data, size_t size)
    {
        // The offset is the byte array's size before the insert, so it points at this event's
        // first byte.
        track.events.push_back ({ tick, (juce::uint32) track.bytes.size(), (juce::uint32) size });
        track.bytes.insert (track.bytes.end(), data, data + size);
    };

    // A fresh pairing, so this pass adds exactly the note-offs counted above.
    NotePairing pairing;
    size_t index = 0;
    for (const auto* holder : take)
    {
        const auto& message = holder->message;
        const auto* data = message.getRawData();
        const auto size = (size_t) message.getRawDataSize();

        if (addsNoteOff (pairing, index++, data, size))
        {
            const auto noteOff = NotePairing::addedNoteOff (data);
            append (message.getTimeStamp(), noteOff.data(), noteOff.size());
        }

        append (message.getTimeStamp(), data, size);
    }

    return content;
}
}
