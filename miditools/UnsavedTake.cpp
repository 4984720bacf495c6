#include "miditools/UnsavedTake.h"

#include "core/MidiEventSize.h"
#include "miditools/MidiSessionRecorder.h"

#include <cmath>
#include <limits>

namespace UnsavedTake
{
namespace
{
    constexpr const char* ticksAttribute = "TicksPerQuarterNote";
    constexpr const char* eventsAttribute = "Events";
    constexpr size_t recordHeaderBytes = 6;   // distance (32 bits), size (16 bits)

    /** What a recording holds after its first two events: any message the live input
        brings into a block, but no meta event (a 0xFF of one byte is the live input's
        reset, not a meta event). The player reads the data of meta events unchecked. */
    bool isRecordable (const juce::uint8* data, int size)
    {
        return fitsMidiBuffer (size) && (data[0] != 0xff || size == 1);
    }

    /** The first two events of every take, at its start: the tempo (0xFF 0x51 and three
        bytes) and the time signature (0xFF 0x58 and four). */
    bool isHeader (int index, const juce::uint8* data, int size, juce::int64 tick)
    {
        const juce::uint8 type = index == 0 ? 0x51 : 0x58;
        const int length = index == 0 ? 3 : 4;
        return tick == 0 && size == 3 + length && data[0] == 0xff && data[1] == type && data[2] == length;
    }

    bool belongs (int index, const juce::uint8* data, int size, juce::int64 tick)
    {
        return index < 2 ? isHeader (index, data, size, tick) : isRecordable (data, size);
    }
}

std::unique_ptr<juce::XmlElement> toXml (const juce::MidiMessageSequence& take)
{
    if (take.getNumEvents() <= 2)
        return nullptr;

    juce::MemoryOutputStream records;
    juce::int64 previous = 0;
    int kept = 0;

    for (const auto* event : take)
    {
        const auto& message = event->message;
        const int size = message.getRawDataSize();
        const auto tick = juce::jmax (previous, (juce::int64) std::llround (message.getTimeStamp()));
        if (! belongs (kept, message.getRawData(), size, tick))
        {
            if (kept < 2)
                return nullptr;   // not a take as the recorder makes one
            continue;             // a meta event amid the played ones: no event to keep
        }

        if (tick > std::numeric_limits<int>::max()
            || records.getDataSize() + recordHeaderBytes + (size_t) size > maxRecordBytes)
            break;   // what fits is kept: the take's beginning

        records.writeInt ((int) (juce::uint32) (tick - previous));
        records.writeShort ((short) (juce::uint16) size);
        records.write (message.getRawData(), (size_t) size);
        previous = tick;
        ++kept;
    }

    if (kept <= 2)
        return nullptr;

    auto element = std::make_unique<juce::XmlElement> (tagName);
    element->setAttribute (ticksAttribute, MidiSessionRecorder::ticksPerQuarterNote);
    element->setAttribute (eventsAttribute, juce::Base64::toBase64 (records.getData(), records.getDataSize()));
    return element;
}

std::optional<juce::MidiMessageSequence> fromXml (const juce::XmlElement& element)
{
    if (! element.hasTagName (tagName) || element.getIntAttribute (ticksAttribute) != MidiSessionRecorder::ticksPerQuarterNote)
        return {};

    // Checked before it is decoded: the text of the longest take that is ever written.
    const auto text = element.getStringAttribute (eventsAttribute);
    if ((size_t) text.length() > (maxRecordBytes + 2) / 3 * 4)
        return {};

    juce::MemoryOutputStream decoded;
    if (! juce::Base64::convertFromBase64 (decoded, text))
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (decoded.getData());
    const size_t total = decoded.getDataSize();
    juce::MidiMessageSequence take;
    juce::int64 tick = 0;

    for (size_t at = 0; at < total;)
    {
        if (total - at < recordHeaderBytes)
            return {};

        tick += juce::ByteOrder::littleEndianInt (bytes + at);
        const int size = juce::ByteOrder::littleEndianShort (bytes + at + 4);
        at += recordHeaderBytes;

        if ((size_t) size > total - at || tick > std::numeric_limits<int>::max()
            || ! belongs (take.getNumEvents(), bytes + at, size, tick))
            return {};

        // In time order already: each goes after the ones before it.
        take.addEvent (juce::MidiMessage (bytes + at, size, (double) tick));
        at += (size_t) size;
    }

    // A take holds more than its tempo and time signature.
    if (take.getNumEvents() <= 2)
        return {};

    return take;
}
}
