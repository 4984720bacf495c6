#include "miditools/takes/TakeJournal.h"

#include "miditools/takes/MidiSessionRecorder.h"
#include "miditools/takes/TakeEvents.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace TakeJournal
{
namespace
{
    constexpr char magic1[8] = { 'Z', 'W', '6', 'T', 'A', 'K', 'E', '1' };
    constexpr char magic2[8] = { 'Z', 'W', '6', 'T', 'A', 'K', 'E', '2' };
    constexpr size_t header1Bytes = 8 + 4 + 4;
    constexpr size_t header2Checked = 8 + 4 + 4 + 8;
    constexpr size_t header2Bytes = header2Checked + 4;
    constexpr size_t record1HeaderBytes = 8 + 2;
    constexpr juce::uint8 marker[2] = { 0xf5, 0xf4 };   // two statuses no message has
    constexpr size_t record2Overhead = 2 + 4 + 4 + 2 + 4;
    constexpr juce::uint32 unnumbered = 0xffffffff;
    constexpr int usualQuarterLength = 500000;

    //==============================================================================
    /** CRC-32 (the one of zip and PNG: reflected, polynomial 0xEDB88320). */
    struct Crc32Table
    {
        std::array<juce::uint32, 256> entries {};

        constexpr Crc32Table()
        {
            for (juce::uint32 i = 0; i < 256; ++i)
            {
                auto c = i;
                for (int k = 0; k < 8; ++k)
                    c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
                entries[i] = c;
            }
        }
    };

    constexpr Crc32Table crcTable;

    juce::uint32 crc32 (const juce::uint8* data, size_t size) noexcept
    {
        juce::uint32 c = 0xffffffffu;
        for (size_t i = 0; i < size; ++i)
            c = crcTable.entries[(c ^ data[i]) & 0xff] ^ (c >> 8);
        return c ^ 0xffffffffu;
    }

    juce::uint32 le32 (const juce::uint8* p) noexcept { return juce::ByteOrder::littleEndianInt (p); }

    int differingBytes (const juce::uint8* a, const char* b) noexcept
    {
        int n = 0;
        for (int i = 0; i < 8; ++i)
            n += a[i] != (juce::uint8) b[i] ? 1 : 0;
        return n;
    }

    bool plausibleQuarterLength (juce::uint32 q) noexcept { return q > 0 && q <= 0xffffff; }

    /** A time a take can have been recorded at. */
    std::optional<juce::Time> plausibleTime (juce::int64 ms)
    {
        const auto latest = juce::Time::currentTimeMillis() + (juce::int64) 366 * 24 * 3600 * 1000;
        if (ms < (juce::int64) 946684800000 || ms > latest)   // 2000-01-01
            return {};
        return juce::Time (ms);
    }

    //==============================================================================
    struct Record
    {
        juce::int64 tick = 0;
        const juce::uint8* data = nullptr;
        int size = 0;
        juce::uint32 number = unnumbered;
        size_t length = 0;   // the whole record's bytes
    };

    enum class Found
    {
        record,    // a record that checks
        cut,       // what there is could be the start of a record the file ends inside
        nothing
    };

    /** The record at `at` of the current form. A numbered record whose number is at
        or past `numberLimit` is none: no file of this size can have held that many
        records before it. */
    Found record2At (const juce::uint8* bytes, size_t total, size_t at, Record& r,
                     juce::uint32 numberLimit = unnumbered) noexcept
    {
        const size_t left = total - at;
        if (left < 2 || bytes[at] != marker[0] || bytes[at + 1] != marker[1])
            return left < 2 && (left == 0 || bytes[at] == marker[0]) ? Found::cut : Found::nothing;
        if (left < record2Overhead - 4)
            return Found::cut;

        const auto* p = bytes + at;
        const int size = juce::ByteOrder::littleEndianShort (p + 10);
        if (size <= 0)
            return Found::nothing;
        if ((size_t) size + record2Overhead > left)
        {
            // Only a record whose bytes so far could be a message's is one the file was
            // cut in.
            const auto present = juce::jmin ((size_t) size, left - (record2Overhead - 4));
            return present == 0 || p[12] >= 0x80 ? Found::cut : Found::nothing;
        }

        // A message's own form first: it rules out most false markers without a check
        // over many bytes, and the check then proves the rest.
        if (! TakeEvents::belongsInTake (p + 12, size)
            || crc32 (p + 2, 10 + (size_t) size) != le32 (p + 12 + size))
            return Found::nothing;

        r.number = le32 (p + 2);
        if (r.number != unnumbered && r.number >= numberLimit)
            return Found::nothing;
        r.tick = (juce::int64) le32 (p + 6);
        r.data = p + 12;
        r.size = size;
        r.length = record2Overhead + (size_t) size;
        return r.tick <= std::numeric_limits<int>::max() ? Found::record : Found::nothing;
    }

    /** The record at `at` of the first form; `strict` asks for a message a take holds. */
    Found record1At (const juce::uint8* bytes, size_t total, size_t at, Record& r, bool strict) noexcept
    {
        const size_t left = total - at;
        if (left < record1HeaderBytes)
            return Found::cut;

        const auto tick = (juce::int64) juce::ByteOrder::littleEndianInt64 (bytes + at);
        const int size = juce::ByteOrder::littleEndianShort (bytes + at + 8);
        if (tick < 0 || tick > std::numeric_limits<int>::max() || size <= 0)
            return Found::nothing;
        if ((size_t) size > left - record1HeaderBytes)
            return Found::cut;
        if (strict && ! TakeEvents::belongsInTake (bytes + at + record1HeaderBytes, size))
            return Found::nothing;

        r.tick = tick;
        r.data = bytes + at + record1HeaderBytes;
        r.size = size;
        r.number = unnumbered;
        r.length = record1HeaderBytes + (size_t) size;
        return Found::record;
    }

    /** Records of the first form prove nothing: the reader takes up again where three
        records in a row (or all up to the end) make sense. */
    bool record1ChainAt (const juce::uint8* bytes, size_t total, size_t at) noexcept
    {
        for (int n = 0; n < 3; ++n)
        {
            if (at == total)
                return n > 0;
            Record r;
            if (record1At (bytes, total, at, r, true) != Found::record)
                return false;
            at += r.length;
        }
        return true;
    }

    /** The reading of the records from `at` on. */
    struct RecordReader
    {
        const juce::uint8* bytes;
        size_t total;
        bool firstForm;
        juce::uint32 numberLimit;

        Found at (size_t position, Record& r) const noexcept
        {
            return firstForm ? record1At (bytes, total, position, r, false) : record2At (bytes, total, position, r, numberLimit);
        }

        bool resumesAt (size_t position) const noexcept
        {
            Record r;
            return firstForm ? record1ChainAt (bytes, total, position)
                             : record2At (bytes, total, position, r, numberLimit) == Found::record;
        }

        /** The next place after `from` where records take up again, or `total`. */
        size_t nextAfter (size_t from) const noexcept
        {
            for (size_t p = from + 1; p < total; ++p)
                if (firstForm || bytes[p] == marker[0])
                    if (resumesAt (p))
                        return p;
            return total;
        }
    };

    /** Whether a record of the current form is anywhere in the bytes from `from` on. */
    bool holdsRecords2 (const juce::uint8* bytes, size_t total, size_t from) noexcept
    {
        Record r;
        for (size_t p = from; p < total; ++p)
            if (bytes[p] == marker[0] && record2At (bytes, total, p, r) == Found::record)
                return true;
        return false;
    }

    /** The current header, mended when one byte of it was changed: the check finds the
        one byte that makes it whole again, if any. */
    bool mendHeader2 (const juce::uint8* bytes, std::array<juce::uint8, header2Bytes>& mended) noexcept
    {
        std::memcpy (mended.data(), bytes, header2Bytes);
        const auto fits = [&mended]
        {
            return crc32 (mended.data(), header2Checked) == le32 (mended.data() + header2Checked)
                   && std::memcmp (mended.data(), magic2, sizeof (magic2)) == 0;
        };
        if (fits())
            return true;

        for (size_t i = 0; i < header2Bytes; ++i)
        {
            const auto original = mended[i];
            for (int value = 0; value < 256; ++value)
            {
                mended[i] = (juce::uint8) value;
                if (value != original && fits())
                    return true;
            }
            mended[i] = original;
        }
        return false;
    }

    /** An event read, and where the recorder had it: its record's number, or the order
        it was read in where records have none. */
    struct ReadEvent
    {
        juce::MidiMessage message;
        juce::uint64 order = 0;
    };

    juce::MidiMessageSequence takeOf (std::vector<ReadEvent>& events, int quarterLength)
    {
        // Ordered once, at the end: putting each event in its place as it comes costs
        // the square of a take whose ticks fall. Events of one tick keep the order the
        // recorder numbered them in, wherever they stand in the file.
        std::sort (events.begin(), events.end(), [] (const ReadEvent& a, const ReadEvent& b)
        {
            const auto ta = a.message.getTimeStamp(), tb = b.message.getTimeStamp();
            return ta < tb || (ta == tb && a.order < b.order);
        });
        const double first = events.front().message.getTimeStamp();

        juce::MidiMessageSequence whole;
        auto tempo = juce::MidiMessage::tempoMetaEvent (quarterLength);
        tempo.setTimeStamp (0.0);
        auto signature = juce::MidiMessage::timeSignatureMetaEvent (4, 4);
        signature.setTimeStamp (0.0);
        whole.addEvent (tempo);
        whole.addEvent (signature);

        // From its first event, as the page shows a take; each event goes at the end.
        for (auto& e : events)
        {
            e.message.setTimeStamp (e.message.getTimeStamp() - first);
            whole.addEvent (std::move (e.message));
        }
        return whole;
    }
}

//==============================================================================
void writeHeader (juce::MemoryOutputStream& out, int quarterLength)
{
    writeHeader (out, quarterLength, juce::Time::getCurrentTime());
}

void writeHeader (juce::MemoryOutputStream& out, int quarterLength, juce::Time recorded)
{
    juce::MemoryOutputStream header;
    header.write (magic2, sizeof (magic2));
    header.writeInt (MidiSessionRecorder::ticksPerQuarterNote);
    header.writeInt (quarterLength);
    header.writeInt64 (recorded.toMilliseconds());
    out.write (header.getData(), header.getDataSize());
    out.writeInt ((int) crc32 (static_cast<const juce::uint8*> (header.getData()), header.getDataSize()));
}

void writeRecord (juce::MemoryOutputStream& out, double tick, const juce::uint8* data, int size)
{
    writeRecord (out, tick, data, size, unnumbered);
}

void writeRecord (juce::MemoryOutputStream& out, double tick, const juce::uint8* data, int size, juce::uint32 number)
{
    jassert (size > 0 && size <= 0xffff);
    std::array<juce::uint8, 10> head {};
    const auto ticks = (juce::uint32) juce::jlimit (0.0, (double) std::numeric_limits<int>::max(), std::round (tick));
    for (int i = 0; i < 4; ++i)
    {
        head[(size_t) i] = (juce::uint8) (number >> (8 * i));
        head[(size_t) (4 + i)] = (juce::uint8) (ticks >> (8 * i));
    }
    head[8] = (juce::uint8) (size & 0xff);
    head[9] = (juce::uint8) ((size >> 8) & 0xff);

    auto c = 0xffffffffu;
    for (const auto b : head)
        c = crcTable.entries[(c ^ b) & 0xff] ^ (c >> 8);
    for (int i = 0; i < size; ++i)
        c = crcTable.entries[(c ^ data[i]) & 0xff] ^ (c >> 8);

    out.write (marker, sizeof (marker));
    out.write (head.data(), head.size());
    out.write (data, (size_t) size);
    out.writeInt ((int) (c ^ 0xffffffffu));
}

//==============================================================================
Reading readJournal (const juce::MemoryBlock& block)
{
    Reading reading;
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    const size_t total = block.getSize();
    if (total < 8)
        return reading;

    // Which form, and how much of its header holds.
    bool firstForm = false;
    size_t start = 0;
    int quarterLength = usualQuarterLength;
    const int fromFirst = differingBytes (bytes, magic1), fromSecond = differingBytes (bytes, magic2);

    std::array<juce::uint8, header2Bytes> header2 {};
    if (fromSecond <= 1 && total >= header2Bytes && mendHeader2 (bytes, header2))
    {
        reading.ours = true;
        reading.headerDamaged = std::memcmp (header2.data(), bytes, header2Bytes) != 0;
        start = header2Bytes;
        const auto q = le32 (header2.data() + 12);
        quarterLength = plausibleQuarterLength (q) ? (int) q : usualQuarterLength;
        reading.recorded = plausibleTime ((juce::int64) juce::ByteOrder::littleEndianInt64 (header2.data() + 16));
    }
    else if (fromFirst == 0 && total >= header1Bytes)
    {
        reading.ours = true;
        firstForm = true;
        start = header1Bytes;
        const auto q = le32 (bytes + 12);
        reading.headerDamaged = (int) le32 (bytes + 8) != MidiSessionRecorder::ticksPerQuarterNote || ! plausibleQuarterLength (q);
        quarterLength = plausibleQuarterLength (q) ? (int) q : usualQuarterLength;
    }
    else if (fromSecond <= 1 && total >= header2Bytes && holdsRecords2 (bytes, total, header2Bytes))
    {
        // A header of the current form that its check cannot mend: its magic and the
        // records after it prove the file is a journal; the header's fields are taken
        // where they make sense. A file without the magic is none, whatever records it
        // holds (a user's file may hold bytes copied from one).
        reading.ours = true;
        reading.headerDamaged = true;
        start = header2Bytes;
        const auto q = le32 (bytes + 12);
        quarterLength = plausibleQuarterLength (q) ? (int) q : usualQuarterLength;
        reading.recorded = plausibleTime ((juce::int64) juce::ByteOrder::littleEndianInt64 (bytes + 16));
    }
    else if (fromFirst <= 1 && total >= header1Bytes)
    {
        // The first form's magic with one byte changed.
        reading.ours = true;
        reading.headerDamaged = true;
        firstForm = true;
        start = header1Bytes;
        const auto q = le32 (bytes + 12);
        quarterLength = plausibleQuarterLength (q) ? (int) q : usualQuarterLength;
    }

    if (! reading.ours)
        return reading;

    // No file of this size holds more records than this: a number past it is none
    // that the recorder gave, and a jump in the numbers can be no larger.
    const auto numberLimit = (juce::uint32) juce::jmin ((size_t) unnumbered, (total - start) / (record2Overhead + 1));
    const RecordReader records { bytes, total, firstForm, numberLimit };
    std::vector<ReadEvent> events;
    events.reserve (juce::jmin ((size_t) 1 << 20, total / 12 + 1));

    // The numbers read: a record found twice counts once, and the numbers never read
    // below the highest one are the records lost, in whatever order the rest stand.
    std::vector<bool> numbersRead;
    juce::int64 highestNumber = -1;
    int numberedRead = 0;

    size_t recordBytesRead = 0;
    int recordsRead = 0;
    size_t stretch = 0;   // bytes passed over since the last record read

    // Passed-over bytes followed by a numbered record are counted by the numbers; the
    // others (unnumbered records, or the end of the file after the last record read)
    // as as many records as the bytes would have held at the size of those read. A
    // record the file ends inside is one lost too: it was written, in part.
    const auto endStretch = [&] (bool numberedNext)
    {
        reading.bytesPassedOver += (juce::int64) stretch;
        if (stretch > 0 && ! numberedNext)
        {
            const double perRecord = recordsRead > 0 ? (double) recordBytesRead / recordsRead : 16.0;
            const int estimate = juce::jmax (1, (int) std::lround ((double) stretch / perRecord));
            reading.recordsLost += estimate;
            reading.recordsLostEstimated = reading.recordsLostEstimated || estimate > 1;
        }
        stretch = 0;
    };

    size_t position = start;
    while (position < total)
    {
        Record r;
        const auto found = records.at (position, r);
        if (found == Found::record)
        {
            endStretch (r.number != unnumbered);
            position += r.length;
            ++recordsRead;
            recordBytesRead += r.length;

            juce::uint64 order = (juce::uint64) recordsRead + ((juce::uint64) 1 << 32);
            if (r.number != unnumbered)
            {
                if (numbersRead.empty())
                    numbersRead.resize (numberLimit, false);
                if (numbersRead[r.number])
                {
                    ++reading.recordsRepeated;
                    continue;
                }
                numbersRead[r.number] = true;
                ++numberedRead;
                highestNumber = juce::jmax (highestNumber, (juce::int64) r.number);
                order = r.number;
            }
            if (TakeEvents::belongsInTake (r.data, r.size))
                events.push_back ({ juce::MidiMessage (r.data, r.size, (double) r.tick), order });
            continue;
        }

        // Damage, or the end of a file cut inside its last record: passed over to the
        // record after it, or to the end.
        const auto next = records.nextAfter (position);
        stretch += next - position;
        position = next;
    }
    endStretch (false);
    if (highestNumber >= 0)
        reading.recordsLost += (int) juce::jmin ((juce::int64) std::numeric_limits<int>::max() - reading.recordsLost,
                                                 highestNumber + 1 - numberedRead);

    reading.eventsRead = (int) events.size();
    if (! events.empty())
        reading.take = takeOf (events, quarterLength);
    return reading;
}

std::optional<juce::MidiMessageSequence> read (const juce::MemoryBlock& bytes)
{
    return readJournal (bytes).take;
}
}
