#include "miditools/midifile/MidiFileWriter.h"

#include <array>
#include <cmath>

namespace
{
/** A variable-length quantity as the framework writes one: at most four groups of seven
    bits (a larger value loses its top groups, as the framework's does). */
void writeVariableLength (juce::MemoryOutputStream& out, juce::uint32 value)
{
    auto buffer = value & 0x7f;

    while ((value >>= 7) != 0)
    {
        buffer <<= 8;
        buffer |= ((value & 0x7f) | 0x80);
    }

    for (;;)
    {
        out.writeByte ((char) buffer);

        if ((buffer & 0x80) == 0)
            break;

        buffer >>= 8;
    }
}

/** The notes sounding at a point of a track: struck by a note-on, let go by a note-off
    (or a note-on of velocity 0) of the same channel and key. */
struct HeldNotes
{
    std::array<bool, 16 * 128> down {};

    void take (const juce::uint8* data, size_t size) noexcept
    {
        if (size < 3 || (data[0] & 0xe0) != 0x80)
            return;
        const bool on = (data[0] & 0xf0) == 0x90 && data[2] != 0;
        down[(size_t) ((data[0] & 0x0f) << 7 | (data[1] & 0x7f))] = on;
    }
};

/** The longest distance a variable-length quantity holds: four groups of seven bits. */
constexpr juce::int64 longestDelta = 0x0fffffff;

/** A status a track may not hold as it stands: the system common messages (song
    position, song select, time code, tune request, and the two undefined ones) and the
    real-time bytes are messages of the link, which a file has no form for; a reader
    takes their bytes for something else and reads the rest of the track wrong. */
bool hasNoPlaceInATrack (juce::uint8 status) noexcept
{
    return status > 0xf0 && status < 0xff && status != 0xf7;
}

/** The distance to the next event; one longer than a variable-length quantity holds is
    bridged by empty text events at the longest distance, which every reader passes
    over, so that what follows keeps its time. */
void writeDelta (juce::MemoryOutputStream& out, juce::int64 delta, juce::uint8& lastStatus)
{
    while (delta > longestDelta)
    {
        writeVariableLength (out, (juce::uint32) longestDelta);
        const juce::uint8 emptyText[] { 0xff, 0x01, 0x00 };
        out.write (emptyText, sizeof (emptyText));
        lastStatus = 0xff;   // a meta event ends running status
        delta -= longestDelta;
    }
    writeVariableLength (out, (juce::uint32) delta);
}

void writeTrackBody (const MidiFileContent::Track& track, juce::MemoryOutputStream& out, bool endHeldNotes)
{
    juce::int64 lastTick = 0;
    juce::uint8 lastStatus = 0;
    bool endOfTrackWritten = false;
    HeldNotes held;

    for (size_t i = 0; i < track.events.size(); ++i)
    {
        const auto& e = track.events[i];
        const auto* data = track.dataOf (e);
        auto size = (size_t) e.size;
        jassert (size > 0);
        const auto status = data[0];

        if (hasNoPlaceInATrack (status))
            continue;

        if (size >= 2 && status == 0xff && data[1] == 0x2f)
            endOfTrackWritten = true;

        // Rounded as the framework rounds (a half to even), beyond its range as far as
        // a tick goes.
        const auto tick = std::abs (e.tick) < 2.0e9 ? (juce::int64) juce::roundToInt (e.tick)
                                                    : (juce::int64) std::llround (juce::jlimit (-1.0e15, 1.0e15, e.tick));
        writeDelta (out, juce::jmax ((juce::int64) 0, tick - lastTick), lastStatus);
        lastTick = tick;

        if (status == lastStatus && (status & 0xf0) != 0xf0 && size > 1 && i > 0)
        {
            ++data;   // running status: the status byte is the one before
            --size;
        }
        else if (status == 0xf0)
        {
            out.writeByte ((char) status);
            ++data;
            --size;
            writeVariableLength (out, (juce::uint32) size);
        }

        out.write (data, size);
        lastStatus = status;

        if (endHeldNotes)
            held.take (track.dataOf (e), (size_t) e.size);
    }

    if (endHeldNotes && ! endOfTrackWritten)
    {
        // At the last tick, in the order of channel and key, with running status.
        for (size_t slot = 0; slot < held.down.size(); ++slot)
        {
            if (! held.down[slot])
                continue;

            const auto status = (juce::uint8) (0x80 | (slot >> 7));
            out.writeByte (0);
            if (status != lastStatus)
                out.writeByte ((char) status);
            out.writeByte ((char) (slot & 0x7f));
            out.writeByte (0);
            lastStatus = status;
        }
    }

    if (! endOfTrackWritten)
    {
        const juce::uint8 endOfTrack[] { 0x00, 0xff, 0x2f, 0x00 };
        out.write (endOfTrack, sizeof (endOfTrack));
    }
}
} // namespace

bool MidiFileWriter::write (const MidiFileContent& content, juce::OutputStream& out, int fileType, bool endHeldNotes)
{
    jassert (fileType >= 0 && fileType <= 2);

    if (! out.writeIntBigEndian ((int) juce::ByteOrder::bigEndianInt ("MThd"))
        || ! out.writeIntBigEndian (6)
        || ! out.writeShortBigEndian ((short) fileType)
        || ! out.writeShortBigEndian ((short) content.tracks.size())
        || ! out.writeShortBigEndian (content.timeFormat))
        return false;

    juce::MemoryOutputStream body;

    for (const auto& track : content.tracks)
    {
        // Each event takes its bytes and a distance of a few bytes at the most.
        body.reset();
        body.preallocate (track.bytes.size() + 5 * track.events.size() + 4);
        writeTrackBody (track, body, endHeldNotes);

        if (! out.writeIntBigEndian ((int) juce::ByteOrder::bigEndianInt ("MTrk"))
            || ! out.writeIntBigEndian ((int) body.getDataSize())
            || ! out.write (body.getData(), body.getDataSize()))
            return false;
    }

    out.flush();
    return true;
}
