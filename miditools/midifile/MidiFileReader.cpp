#include "miditools/midifile/MidiFileReader.h"
#include "miditools/midifile/NotePairing.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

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

    /** The first three bytes of the message, 0 where it has fewer. */
    std::array<uint8, 3> head() const noexcept
    {
        return { status, restAvailable > 0 ? rest[0] : (uint8) 0, restAvailable > 1 ? rest[1] : (uint8) 0 };
    }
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
    // A first pass counts the events and their bytes, so that the arrays are made once,
    // at the size they need, and finds out whether the order within a tick changes and
    // how many note-ons get a note-off put before them.
    size_t numEvents = 0, numBytes = 0, numAdded = 0, numAddedKeys = 0;
    bool reorder = false;
    {
        TrackParser parser (data, size);
        ParsedEvent event;
        NotePairing pairing;
        std::vector<bool> keyAdded (16 * 128, false);
        double runTick = 0.0;
        bool runOn = false, runOff = false;

        while (parser.next (event))
        {
            const auto head = event.head();
            const auto role = NotePairing::roleOf (head.data(), (size_t) event.size);

            if (numEvents == 0 || event.tick != runTick)
            {
                runTick = event.tick;
                runOn = runOff = false;
            }
            runOn = runOn || role == NotePairing::Role::noteOn;
            runOff = runOff || role == NotePairing::Role::noteOff;
            reorder = reorder || (runOn && runOff);

            const auto ended = pairing.take (numEvents, head.data(), (size_t) event.size);
            if (role == NotePairing::Role::noteOn && ended.byEvent != NotePairing::none)
            {
                ++numAdded;
                const auto off = NotePairing::addedNoteOff (head.data());
                const auto key = (size_t) (off[0] & 0x0f) * 128 + off[1];
                numAddedKeys += keyAdded[key] ? 0 : 1;
                keyAdded[key] = true;
            }

            ++numEvents;
            numBytes += (size_t) event.size;
            ++steps;
        }
    }

    // Where the order stays, the note-offs are put in as the events are: the pairing
    // comes out the same in both passes. Where it changes, the events are sorted first
    // and the note-offs put in after.
    const bool addNow = ! reorder && numAdded > 0;
    track.events.resize (numEvents + (addNow ? numAdded : 0));
    track.bytes.resize (numBytes + (addNow ? 3 * numAddedKeys : 0));

    constexpr uint32 unset = ~(uint32) 0;
    std::vector<uint32> addedAt (addNow ? 16 * 128 : 0, unset);
    NotePairing pairing;
    TrackParser parser (data, size);
    ParsedEvent event;
    size_t index = 0, e = 0, b = 0;

    while (parser.next (event))
    {
        auto* out = track.bytes.data() + b;
        out[0] = event.status;
        std::copy (event.rest, event.rest + event.restAvailable, out + 1);   // the rest stays 0
        const MidiFileContent::Event parsed { event.tick, (uint32) b, (uint32) event.size };
        b += (size_t) event.size;

        if (addNow && pairing.take (index, out, (size_t) event.size).byEvent != NotePairing::none
            && NotePairing::roleOf (out, (size_t) event.size) == NotePairing::Role::noteOn)
        {
            const auto off = NotePairing::addedNoteOff (out);
            auto& at = addedAt[(size_t) (off[0] & 0x0f) * 128 + off[1]];
            if (at == unset)
            {
                at = (uint32) b;
                std::copy (off.begin(), off.end(), track.bytes.data() + b);
                b += 3;
            }
            track.events[e++] = { event.tick, at, 3 };
            ++steps;
        }

        track.events[e++] = parsed;
        ++index;
        ++steps;
    }

    if (reorder)
    {
        putNoteOffsBeforeNoteOns (track);
        addPairingNoteOffs (track);
    }
}

void MidiFileReader::putNoteOffsBeforeNoteOns (MidiFileContent::Track& track)
{
    using Role = NotePairing::Role;
    const auto roleOf = [&track] (const MidiFileContent::Event& e) { return NotePairing::roleOf (track.dataOf (e), e.size); };
    auto& events = track.events;

    // In each tick, the note-offs that follow its first note-on move to just before that
    // note-on; every other event keeps its place among the note-ons and the others. Where
    // a tick holds only note-ons and note-offs, or no note-on or no note-off, that is the
    // order the framework's sort gives (note-offs before note-ons, the rest as in the
    // file). Where a tick holds all three kinds, the framework's comparison is no
    // ordering (a note-off comes before a note-on, yet stands level with a controller
    // between them) and its order is whatever its sort algorithm makes of that: here it
    // is the one above. The ticks of a track never fall, so each tick is a run of the
    // events.
    std::vector<MidiFileContent::Event> others;

    for (size_t start = 0; start < events.size();)
    {
        size_t end = start + 1;
        while (end < events.size() && events[end].tick == events[start].tick)
            ++end;

        size_t firstOn = start;
        while (firstOn < end && roleOf (events[firstOn]) != Role::noteOn)
            ++firstOn;

        // The note-offs from the first note-on on, in their order, then the rest.
        size_t placed = firstOn;
        others.clear();
        for (size_t i = firstOn; i < end; ++i)
        {
            if (roleOf (events[i]) == Role::noteOff)
                events[placed++] = events[i];
            else
                others.push_back (events[i]);
            ++steps;
        }
        std::copy (others.begin(), others.end(), events.begin() + (std::ptrdiff_t) placed);

        steps += (juce::int64) (firstOn - start);
        start = end;
    }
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
