#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>
#include <utility>
#include <vector>

/** A MIDI event written out as its sample position and bytes, for tables of cases. */
struct TestEvent
{
    int position = 0;
    std::vector<int> bytes;

    bool operator== (const TestEvent& other) const
    {
        return position == other.position && bytes == other.bytes;
    }
};

inline std::ostream& operator<< (std::ostream& os, const TestEvent& e)
{
    os << "@" << e.position << ":";

    for (auto b : e.bytes)
        os << " " << std::hex << b << std::dec;

    return os;
}

inline juce::MidiBuffer makeBuffer (const std::vector<TestEvent>& events)
{
    juce::MidiBuffer buffer;

    for (const auto& e : events)
    {
        std::vector<juce::uint8> raw (e.bytes.begin(), e.bytes.end());
        buffer.addEvent (raw.data(), (int) raw.size(), e.position);
    }

    return buffer;
}

inline std::vector<TestEvent> eventsOf (const juce::MidiBuffer& buffer)
{
    std::vector<TestEvent> result;

    for (const auto m : buffer)
        result.push_back ({ m.samplePosition, std::vector<int> (m.data, m.data + m.numBytes) });

    return result;
}

/** Every event of a sequence as its time stamp and its bytes, for comparing takes. */
using TicksAndBytes = std::vector<std::pair<double, std::vector<juce::uint8>>>;

inline TicksAndBytes ticksAndBytesOf (const juce::MidiMessageSequence& sequence)
{
    TicksAndBytes contents;
    for (const auto* e : sequence)
        contents.push_back ({ e->message.getTimeStamp(),
                              { e->message.getRawData(), e->message.getRawData() + e->message.getRawDataSize() } });
    return contents;
}
