#include "miditools/takes/UnsavedTake.h"

#include "core/MidiEventSize.h"
#include "miditools/takes/MidiSessionRecorder.h"
#include "miditools/takes/TakeEvents.h"

#include <cmath>
#include <limits>

namespace UnsavedTake
{
namespace
{
    constexpr const char* ticksAttribute = "TicksPerQuarterNote";
    constexpr const char* eventsAttribute = "Events";
    constexpr const char* wholeTakeAttribute = "WholeTake";
    constexpr const char* leftOutAttribute = "EventsLeftOut";
    constexpr size_t recordHeaderBytes = 6;   // distance (32 bits), size (16 bits)

    /** What a recording holds after its first two events: whole messages that fit a
        block (TakeEvents), no meta event. The player reads the data of meta events
        unchecked. */
    bool isRecordable (const juce::uint8* data, int size)
    {
        return fitsMidiBuffer (size) && TakeEvents::belongsInTake (data, size);
    }

    /** The first two events of every take, at its start: the tempo (0xFF 0x51 and three
        bytes) and the time signature (0xFF 0x58 and four). */
    bool isHeader (int index, const juce::uint8* data, int size, juce::int64 tick)
    {
        const juce::uint8 type = index == 0 ? 0x51 : 0x58;
        const int length = index == 0 ? 3 : 4;
        return tick == 0 && size == 3 + length && data[0] == 0xff && data[1] == type && data[2] == length;
    }
}

size_t recordBytesOf (const juce::MidiMessageSequence& take)
{
    size_t total = 0;
    for (const auto* event : take)
        total += recordHeaderBytes + (size_t) event->message.getRawDataSize();
    return total;
}

std::unique_ptr<juce::XmlElement> toXml (const juce::MidiMessageSequence& take, size_t roomBytes, int* eventsLeftOut,
                                         bool evenWithoutEvents)
{
    if (eventsLeftOut != nullptr)
        *eventsLeftOut = 0;
    if (take.getNumEvents() < 2 || (take.getNumEvents() == 2 && ! evenWithoutEvents))
        return nullptr;

    roomBytes = juce::jmin (roomBytes, maxRecordBytes);
    juce::MemoryOutputStream records;
    juce::int64 previous = 0;
    int kept = 0, leftOut = 0;

    for (const auto* event : take)
    {
        const auto& message = event->message;
        const int size = message.getRawDataSize();
        const auto tick = juce::jmax (previous, (juce::int64) std::llround (message.getTimeStamp()));
        if (kept < 2 ? ! isHeader (kept, message.getRawData(), size, tick) : ! isRecordable (message.getRawData(), size))
        {
            if (kept < 2)
                return nullptr;   // not a take as the recorder makes one
            continue;             // an event no recording holds: none to keep
        }

        // What fits is kept, the take's beginning; the rest is counted. The tempo and
        // time signature always go in.
        if (kept >= 2 && (leftOut > 0 || tick > std::numeric_limits<int>::max()
                          || records.getDataSize() + recordHeaderBytes + (size_t) size > roomBytes))
        {
            ++leftOut;
            continue;
        }

        records.writeInt ((int) (juce::uint32) (tick - previous));
        records.writeShort ((short) (juce::uint16) size);
        records.write (message.getRawData(), (size_t) size);
        previous = tick;
        ++kept;
    }

    if (kept < 2 || (kept == 2 && leftOut == 0 && ! evenWithoutEvents))
        return nullptr;

    if (eventsLeftOut != nullptr)
        *eventsLeftOut = leftOut;

    auto element = std::make_unique<juce::XmlElement> (tagName);
    element->setAttribute (ticksAttribute, MidiSessionRecorder::ticksPerQuarterNote);
    element->setAttribute (eventsAttribute, juce::Base64::toBase64 (records.getData(), records.getDataSize()));
    return element;
}

void setWholeTake (juce::XmlElement& element, const juce::String& fileName, int eventsLeftOut)
{
    element.setAttribute (wholeTakeAttribute, fileName);
    element.setAttribute (leftOutAttribute, eventsLeftOut);
}

std::optional<juce::MidiMessageSequence> fromXml (const juce::XmlElement& element, Details* details)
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

    // A bare name of the takes folder: the state comes from outside and names no path.
    Details found;
    const auto whole = element.getStringAttribute (wholeTakeAttribute);
    if (whole.isNotEmpty() && whole == juce::File::createLegalFileName (whole) && ! whole.startsWithChar ('.'))
    {
        found.wholeTake = whole;
        found.eventsLeftOut = juce::jmax (0, element.getIntAttribute (leftOutAttribute));
    }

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

        if ((size_t) size > total - at || tick > std::numeric_limits<int>::max())
            return {};

        const auto* event = bytes + at;
        at += (size_t) size;

        if (take.getNumEvents() < 2)
        {
            if (! isHeader (take.getNumEvents(), event, size, tick))
                return {};
        }
        else if (! isRecordable (event, size))
        {
            ++found.refused;   // its distance still counts for the events after it
            continue;
        }

        // In time order already: each goes after the ones before it.
        take.addEvent (juce::MidiMessage (event, size, (double) tick));
    }

    // A take holds more than its tempo and time signature, or says where the rest is.
    if (take.getNumEvents() < 2 || (take.getNumEvents() == 2 && found.wholeTake.isEmpty()))
        return {};

    if (details != nullptr)
        *details = found;
    return take;
}
}
