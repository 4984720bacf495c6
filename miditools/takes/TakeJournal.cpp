#include "miditools/takes/TakeJournal.h"

#include "core/files/JournalFile.h"
#include "miditools/takes/MidiSessionRecorder.h"
#include "miditools/takes/TakeEvents.h"
#include "miditools/takes/TakesFolder.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace TakeJournal
{
namespace
{
    constexpr char magic[8] = { 'Z', 'W', '6', 'T', 'A', 'K', 'E', '1' };
    constexpr size_t headerBytes = 8 + 4 + 4;
    constexpr size_t recordHeaderBytes = 8 + 2;
    /** Far more than hours of playing. */
    constexpr juce::int64 maxJournalBytes = 256 * 1024 * 1024;
}

void writeHeader (juce::MemoryOutputStream& out, int quarterLength)
{
    out.write (magic, sizeof (magic));
    out.writeInt (MidiSessionRecorder::ticksPerQuarterNote);
    out.writeInt (quarterLength);
}

void writeRecord (juce::MemoryOutputStream& out, double tick, const juce::uint8* data, int size)
{
    out.writeInt64 ((juce::int64) std::llround (juce::jmax (0.0, tick)));
    out.writeShort ((short) (juce::uint16) size);
    out.write (data, (size_t) size);
}

std::optional<juce::MidiMessageSequence> read (const juce::MemoryBlock& block)
{
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    const size_t total = block.getSize();
    if (total < headerBytes || std::memcmp (bytes, magic, sizeof (magic)) != 0
        || (int) juce::ByteOrder::littleEndianInt (bytes + 8) != MidiSessionRecorder::ticksPerQuarterNote)
        return {};

    const int quarterLength = (int) juce::ByteOrder::littleEndianInt (bytes + 12);
    if (quarterLength <= 0 || quarterLength > 0xffffff)
        return {};

    juce::MidiMessageSequence take;
    juce::int64 first = -1;
    for (size_t at = headerBytes; total - at >= recordHeaderBytes;)
    {
        const auto tick = (juce::int64) juce::ByteOrder::littleEndianInt64 (bytes + at);
        const int size = juce::ByteOrder::littleEndianShort (bytes + at + 8);
        at += recordHeaderBytes;
        if ((size_t) size > total - at || tick < 0 || tick > std::numeric_limits<int>::max())
            break;   // cut off in its last record, or not ours from here on

        if (TakeEvents::belongsInTake (bytes + at, size))
        {
            first = first < 0 ? tick : juce::jmin (first, tick);
            take.addEvent (juce::MidiMessage (bytes + at, size, (double) tick));
        }
        at += (size_t) size;
    }

    if (take.getNumEvents() == 0)
        return {};

    // From its first event, as the page shows a take.
    take.addTimeToMessages ((double) -first);
    take.sort();
    auto tempo = juce::MidiMessage::tempoMetaEvent (quarterLength);
    tempo.setTimeStamp (0.0);
    auto signature = juce::MidiMessage::timeSignatureMetaEvent (4, 4);
    signature.setTimeStamp (0.0);
    juce::MidiMessageSequence whole;
    whole.addEvent (tempo);
    whole.addEvent (signature);
    for (const auto* e : take)
        whole.addEvent (e->message);
    return whole;
}

juce::StringArray recoverIn (const juce::File& folder)
{
    juce::StringArray lines;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + extension))
    {
        UserFiles::JournalFile journal;
        juce::MemoryBlock content;
        if (journal.claim (file, content, maxJournalBytes) != UserFiles::JournalFile::Claim::claimed)
            continue;   // a living program records into it, or it is no file of ours

        const auto take = read (content);
        if (! take)
        {
            journal.remove();
            continue;
        }

        juce::String problem;
        const auto written = TakesFolder::write (folder, *take, problem);
        if (written == juce::File())
        {
            lines.add ("A take that was being recorded when the organ last ended without warning is in "
                       + file.getFullPathName() + ", but could not be written as a MIDI file: " + problem + ".");
            continue;
        }

        journal.remove();
        lines.add ("A take that was being recorded when the organ last ended without warning was kept in "
                   + written.getFullPathName() + ".");
    }
    return lines;
}
}
