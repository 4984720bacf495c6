#include "miditools/MidiFileReader.h"
#include "miditools/NotePairing.h"

#include <algorithm>
#include <limits>

namespace
{
using juce::uint8;
using juce::uint32;

bool readBigEndian32 (const uint8*& data, size_t& remaining, uint32& value) noexcept
{
    if (remaining < 4)
        return false;
    value = juce::ByteOrder::bigEndianInt (data);
    data += 4;
    remaining -= 4;
    return true;
}

bool readBigEndian16 (const uint8*& data, size_t& remaining, juce::uint16& value) noexcept
{
    if (remaining < 2)
        return false;
    value = juce::ByteOrder::bigEndianShort (data);
    data += 2;
    remaining -= 2;
    return true;
}

constexpr uint32 chunkName (const char (&name)[5]) noexcept
{
    return ((uint32) (uint8) name[0] << 24) | ((uint32) (uint8) name[1] << 16) | ((uint32) (uint8) name[2] << 8)
           | (uint32) (uint8) name[3];
}

/** A variable-length quantity of at most four bytes, and no more than `available`. */
bool readVariableLength (const uint8* data, int available, uint32& value, int& used) noexcept
{
    value = 0;
    const int limit = std::min (available, 4);

    for (int i = 0; i < limit; ++i)
    {
        value = (value << 7) + (data[i] & 0x7fu);

        if ((data[i] & 0x80) == 0)
        {
            used = i + 1;
            return true;
        }
    }

    return false;
}

/** The size of a channel or system message from its status byte (system exclusive and
    meta events excepted). */
int shortMessageSize (uint8 status) noexcept
{
    if (status < 0xf0)
        return (status & 0xe0) == 0xc0 ? 2 : 3;   // program change and channel pressure: 2

    switch (status)
    {
        case 0xf1: case 0xf3: return 2;
        case 0xf2:            return 3;
        default:              return 1;
    }
}

/** One event of a track chunk: its status byte (given, or running on from an earlier
    event) and the message's other bytes, of which the chunk may hold fewer than the
    message's size (they are then 0). */
struct ParsedEvent
{
    double tick = 0.0;
    uint8 status = 0;
    const uint8* rest = nullptr;
    int restAvailable = 0;
    int size = 0;
};

/** Walks a track chunk event by event, as the framework reads one: a track ends at the
    first delta time or message that the bytes left cannot hold. */
class TrackParser
{
public:
    TrackParser (const uint8* d, int s) noexcept : data (d), size (s) {}

    bool next (ParsedEvent& event) noexcept
    {
        uint32 delay = 0;
        int delayBytes = 0;

        if (size <= 0 || ! readVariableLength (data, size, delay, delayBytes))
            return false;

        data += delayBytes;
        size -= delayBytes;
        time += delay;

        if (size <= 0)
            return false;

        const uint8* src = data;
        int available = size;
        int used = 0;
        uint8 status = *src;

        if (status < 0x80)
        {
            // Running status: the byte is the message's first data byte.
            status = lastStatus;
            used = -1;
        }
        else
        {
            ++src;
            --available;
        }

        if (status < 0x80)
            return false;   // data with no status byte before it

        event.tick = time;
        event.status = status;

        if (status == 0xf0)
        {
            // System exclusive: the length bytes are skipped, and the message runs to its
            // closing 0xf7, or to the first byte with the top bit set after them.
            const uint8* d = src;
            const uint8* const end = src + available;
            bool lengthRead = false;
            int lengthBytes = 0;

            while (d < end)
            {
                if (*d >= 0x80)
                {
                    if (*d == 0xf7)
                    {
                        ++d;
                        break;
                    }
                    if (lengthRead)
                        break;
                    ++lengthBytes;
                }
                else if (! lengthRead)
                {
                    lengthRead = true;
                    ++lengthBytes;
                }
                ++d;
            }

            event.rest = src + lengthBytes;
            event.size = 1 + (int) (d - event.rest);
            event.restAvailable = event.size - 1;
            used += lengthBytes + event.size;
        }
        else if (status == 0xff)
        {
            // Meta event: type, length, data; cut to what the chunk holds.
            uint32 length = 0;
            int lengthBytes = 0;
            if (! readVariableLength (src + 1, available - 1, length, lengthBytes))
            {
                length = 0;
                lengthBytes = 0;
            }

            event.size = (int) std::min ((juce::int64) available + 1, (juce::int64) lengthBytes + 2 + length);
            event.rest = src;
            event.restAvailable = event.size - 1;
            used += event.size;
        }
        else
        {
            event.size = shortMessageSize (status);
            event.rest = src;
            event.restAvailable = std::min (available, event.size - 1);
            used += std::min (event.size, available + 1);
        }

        if (used <= 0)
            return false;

        data += used;
        size -= used;

        if ((status & 0xf0) != 0xf0)
            lastStatus = status;

        return true;
    }

private:
    const uint8* data;
    int size;
    double time = 0.0;
    uint8 lastStatus = 0;
};
} // namespace

//==============================================================================
std::optional<MidiFileContent> MidiFileReader::read (const void* bytes, size_t size)
{
    steps = 0;
    auto d = static_cast<const uint8*> (bytes);
    size_t remaining = bytes != nullptr ? size : 0;

    uint32 chunk = 0;
    if (! readBigEndian32 (d, remaining, chunk))
        return std::nullopt;

    // A RIFF wrapper: the header is looked for among its first words.
    if (chunk != chunkName ("MThd"))
    {
        bool found = false;

        if (chunk == chunkName ("RIFF"))
        {
            for (int i = 0; i < 8 && ! found; ++i)
            {
                if (! readBigEndian32 (d, remaining, chunk))
                    return std::nullopt;
                found = chunk == chunkName ("MThd");
            }
        }

        if (! found)
            return std::nullopt;
    }

    // The header's fields follow its length whatever the length says: the extra bytes of
    // a longer header are taken for the next chunk, as the framework takes them.
    uint32 headerLength = 0;
    juce::uint16 fileType = 0, numTracks = 0, timeFormat = 0;

    if (! readBigEndian32 (d, remaining, headerLength) || headerLength > remaining
        || ! readBigEndian16 (d, remaining, fileType) || fileType > 2
        || ! readBigEndian16 (d, remaining, numTracks) || (fileType == 0 && numTracks != 1)
        || ! readBigEndian16 (d, remaining, timeFormat))
        return std::nullopt;

    // The track count is read as a signed number, and the chunks that follow the header
    // must fill the rest of the file exactly. Both are checked before any track is read.
    const int chunksToRead = (short) numTracks;
    struct Chunk { const uint8* data; uint32 size; };
    std::vector<Chunk> trackChunks;
    {
        auto scan = d;
        auto left = remaining;

        for (int i = 0; i < chunksToRead; ++i)
        {
            uint32 name = 0, length = 0;
            if (! readBigEndian32 (scan, left, name) || ! readBigEndian32 (scan, left, length) || left < length)
                return std::nullopt;

            if (name == chunkName ("MTrk"))
                trackChunks.push_back ({ scan, length });

            scan += length;
            left -= length;
        }

        if (left != 0)
            return std::nullopt;
    }

    MidiFileContent content;
    content.timeFormat = (short) timeFormat;
    content.tracks.resize (trackChunks.size());

    for (size_t t = 0; t < trackChunks.size(); ++t)
    {
        // Beyond a 2 GB chunk the framework reads nothing; no such chunk fits the size cap.
        const int chunkSize = trackChunks[t].size > (uint32) std::numeric_limits<int>::max() ? 0 : (int) trackChunks[t].size;
        readTrack (trackChunks[t].data, chunkSize, content.tracks[t]);
    }

    return content;
}

void MidiFileReader::readTrack (const uint8* data, int size, MidiFileContent::Track& track)
{
    // Counted first, so that the arrays are the size they need and no larger.
    size_t numEvents = 0, numBytes = 0;
    {
        TrackParser parser (data, size);
        ParsedEvent event;
        while (parser.next (event))
        {
            ++numEvents;
            numBytes += (size_t) event.size;
            ++steps;
        }
    }

    track.events.reserve (numEvents);
    track.bytes.reserve (numBytes);

    TrackParser parser (data, size);
    ParsedEvent event;
    while (parser.next (event))
    {
        track.events.push_back ({ event.tick, (uint32) track.bytes.size(), (uint32) event.size });
        track.bytes.push_back (event.status);
        track.bytes.insert (track.bytes.end(), event.rest, event.rest + event.restAvailable);
        track.bytes.resize (track.bytes.size() + (size_t) (event.size - 1 - event.restAvailable), 0);
        ++steps;
    }

    putNoteOffsBeforeNoteOns (track);
    addPairingNoteOffs (track);
}

void MidiFileReader::putNoteOffsBeforeNoteOns (MidiFileContent::Track& track)
{
    using Role = NotePairing::Role;
    auto& events = track.events;
    const auto roleOf = [&track] (const MidiFileContent::Event& e) { return NotePairing::roleOf (track.dataOf (e), e.size); };

    // The events are in time order already. Only a tick that holds both a note-off and a
    // note-on can change; without one, the order stays as it is.
    bool reorder = false;
    for (size_t i = 0; i < events.size() && ! reorder;)
    {
        bool off = false, on = false;
        size_t j = i;
        for (; j < events.size() && events[j].tick == events[i].tick; ++j)
        {
            const auto role = roleOf (events[j]);
            off = off || role == Role::noteOff;
            on = on || role == Role::noteOn;
            ++steps;
        }
        reorder = off && on;
        i = j;
    }

    if (! reorder)
        return;

    // The framework's own stable sort with its own comparison, so that a tick holding
    // other events between its note-ons and note-offs comes out in the same order too.
    std::stable_sort (events.begin(), events.end(), [&] (const MidiFileContent::Event& a, const MidiFileContent::Event& b)
    {
        ++steps;
        if (a.tick < b.tick) return true;
        if (b.tick < a.tick) return false;
        return roleOf (a) == Role::noteOff && roleOf (b) == Role::noteOn;
    });
}

void MidiFileReader::addPairingNoteOffs (MidiFileContent::Track& track)
{
    auto& events = track.events;

    // Where a note-on meets its key still down, the framework's pairing adds a note-off
    // just before it, at its time.
    std::vector<uint32> before;
    {
        NotePairing pairing;
        for (size_t i = 0; i < events.size(); ++i)
        {
            const auto* data = track.dataOf (events[i]);
            const auto ended = pairing.take (i, data, events[i].size);
            if (ended.byEvent != NotePairing::none && NotePairing::roleOf (data, events[i].size) == NotePairing::Role::noteOn)
                before.push_back ((uint32) i);
            ++steps;
        }
    }

    if (before.empty())
        return;

    // The added note-offs of one channel and key are alike: their bytes are kept once.
    constexpr uint32 unset = ~(uint32) 0;
    std::vector<uint32> offBytes (16 * 128, unset);
    size_t newKeys = 0;
    for (const auto i : before)
    {
        const auto off = NotePairing::addedNoteOff (track.dataOf (events[i]));
        auto& at = offBytes[(size_t) (off[0] & 0x0f) * 128 + off[1]];
        if (at == unset)
        {
            at = 0;
            ++newKeys;
        }
    }

    std::fill (offBytes.begin(), offBytes.end(), unset);
    track.bytes.reserve (track.bytes.size() + 3 * newKeys);

    std::vector<MidiFileContent::Event> withOffs;
    withOffs.reserve (events.size() + before.size());
    size_t next = 0;

    for (size_t i = 0; i < events.size(); ++i)
    {
        if (next < before.size() && before[next] == i)
        {
            const auto off = NotePairing::addedNoteOff (track.dataOf (events[i]));
            auto& at = offBytes[(size_t) (off[0] & 0x0f) * 128 + off[1]];
            if (at == unset)
            {
                at = (uint32) track.bytes.size();
                track.bytes.insert (track.bytes.end(), off.begin(), off.end());
            }
            withOffs.push_back ({ events[i].tick, at, 3 });
            ++next;
            ++steps;
        }

        withOffs.push_back (events[i]);
        ++steps;
    }

    events = std::move (withOffs);
}
