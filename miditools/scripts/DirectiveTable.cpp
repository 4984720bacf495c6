/*
 * Rewrites a block of incoming MIDI by a table of directives, each of which turns one kind of
 * incoming event into controller messages. `apply` walks the source in order, matches each event
 * against every directive of its kind, and calls `emit` for each match. `emit` checks a per-event
 * count and a byte budget shared across the block before it adds a controller. Events that no
 * directive took are copied unchanged. `largestFanOut` uses the same matching rules to estimate,
 * from the table alone, how many controllers one event could give.
 */
#include "miditools/scripts/DirectiveTable.h"

namespace
{
    bool channelMatches (const MidiDirective& d, int channel) noexcept
    {
        // A source channel of 0 matches every channel.
        return d.sourceChannel == 0 || d.sourceChannel == channel;
    }

    // What one event takes in a MIDI buffer: its position, its length, its bytes.
    constexpr int bytesPerStoredEvent (int numBytes) noexcept
    {
        // A stored 3-byte controller takes 4 + 2 + 3 = 9 bytes.
        return (int) (sizeof (int32_t) + sizeof (uint16_t)) + numBytes;
    }

    /** Whether one incoming event could fire both directives. */
    bool canFireTogether (const MidiDirective& a, const MidiDirective& b) noexcept
    {
        if (a.kind != b.kind)
            return false;

        switch (a.kind)
        {
            case MidiDirective::controlChange:
            case MidiDirective::parameterNumber:
            case MidiDirective::note:
                return a.sourceNumber == b.sourceNumber
                    && (a.sourceChannel == 0 || b.sourceChannel == 0 || a.sourceChannel == b.sourceChannel);

            // Every byte position of one message, every bend, every pressure.
            case MidiDirective::sysExByte:
            case MidiDirective::pitchBend:
            case MidiDirective::channelPressure:
                return true;

            default:
                return false;
        }
    }
}

int DirectiveTable::largestFanOut() const
{
    int largest = 0;

    for (const auto& d : directives)
    {
        int count = 0;

        // The count includes `d` itself, since for the matched kinds a directive can always fire
        // together with itself.
        for (const auto& other : directives)
            if (canFireTogether (d, other))
                ++count;

        // A controller that completes a parameter number fires both kinds.
        if (d.kind == MidiDirective::controlChange)
            for (const auto& other : directives)
                if (other.kind == MidiDirective::parameterNumber)
                    ++count;

        largest = juce::jmax (largest, count);
    }

    return largest;
}

void DirectiveTable::emit (juce::MidiBuffer& destination, const MidiDirective& d, int output,
                           int sourceChannel, int samplePosition, EmitBudget& budget) noexcept
{
    // A negative output emits nothing and is not counted as dropped.
    if (output < 0)
        return;

    const int needed = bytesPerStoredEvent (3);

    // The controller must fit beside the bytes already written and the room kept for later events.
    // With capacity 100, 60 written and 30 reserved, 60 + 9 + 30 = 99 fits, but a second
    // controller (69 + 9 + 30 = 108) does not.
    if (budget.eventsLeft <= 0
        || destination.data.size() + needed + budget.bytesReserved > budget.capacity)
    {
        droppedEvents.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    --budget.eventsLeft;

    int channel = d.targetChannel;

    if (channel <= 0)
    {
        const bool channelled = d.kind == MidiDirective::controlChange
                             || d.kind == MidiDirective::parameterNumber
                             || d.kind == MidiDirective::note;
        // With no target channel, the per-channel kinds answer on the channel they came in on.
        // Pitch bend, pressure and system-exclusive bytes use channel 1.
        channel = channelled ? sourceChannel : 1;
    }

    channel = juce::jlimit (1, 16, channel);

    // Status 0xB0 plus the channel minus 1 (channel 10 gives 0xB9), then the controller and the
    // value, each kept to 7 bits.
    const juce::uint8 bytes[3] = { (juce::uint8) (0xb0 + channel - 1),
                                   (juce::uint8) (d.targetController & 0x7f),
                                   (juce::uint8) (output & 0x7f) };
    destination.addEvent (bytes, 3, samplePosition);
}

bool DirectiveTable::apply (const juce::MidiBuffer& source, juce::MidiBuffer& destination, int capacityBytes) noexcept
{
    destination.clear();

    if (source.data.size() > capacityBytes)
        return false;

    // Room is kept for every incoming event that may still pass through unchanged.
    EmitBudget budget;
    budget.capacity = capacityBytes;
    budget.bytesReserved = source.data.size();

    for (const auto metadata : source)
    {
        const auto* data = metadata.data;
        const int size = metadata.numBytes;
        const int position = metadata.samplePosition;
        bool passThrough = true;

        // The current event's own bytes leave the reservation first, so it covers only the events
        // after this one. This event needs no room kept, since it either passes through or is
        // replaced.
        budget.bytesReserved -= bytesPerStoredEvent (size);
        budget.eventsLeft = maxEventsPerIncomingEvent;

        if (size <= 0)
            continue;

        const int status = data[0];
        const int type = status & 0xf0;
        const int channel = (status & 0x0f) + 1;

        if (type == 0xb0 && size >= 3)
        {
            const int controller = data[1];
            const int value = data[2];

            RpnDetector::Message completed;
            // Every controller goes through the RPN detector, so a parameter number completed by
            // this controller is handled in the same pass as the plain controller directives.
            const bool isComplete = rpnDetector.parseControllerMessage (channel, controller, value, completed);

            for (auto& d : directives)
            {
                if (d.kind == MidiDirective::controlChange && d.sourceNumber == controller && channelMatches (d, channel))
                {
                    // The event is marked as taken even if `emit` then drops the controller, so a
                    // matched event is never also copied through.
                    passThrough = false;
                    emit (destination, d, d.mapValue (value), channel, position, budget);
                }
            }

            if (isComplete)
            {
                // A 14-bit value is scaled to 0..127: 8192 gives 8192 * 127 / 16383 = 63, and
                // 16383 gives 127.
                const int input = completed.is14Bit ? completed.value * 127 / 16383 : completed.value;

                for (auto& d : directives)
                {
                    if (d.kind == MidiDirective::parameterNumber && d.sourceNumber == completed.parameterNumber
                        && channelMatches (d, channel))
                    {
                        passThrough = false;
                        emit (destination, d, d.mapValue (input), channel, position, budget);
                    }
                }

                rpnDetector.reset();
            }
        }
        else if (status == 0xf0)
        {
            // Positions 1 up to the last byte of the message (the closing 0xF7);
            // a position past the message matches nothing.
            for (auto& d : directives)
            {
                // For F0 7E 01 F7 (size 4), positions 1 to 3 match, and position 3 reads the
                // closing F7.
                if (d.kind == MidiDirective::sysExByte && d.sourceNumber >= 1 && d.sourceNumber < size)
                {
                    passThrough = false;
                    emit (destination, d, d.mapValue (data[d.sourceNumber]), 1, position, budget);
                }
            }
        }
        else if (type == 0xe0 && size >= 3)
        {
            // Keeps the high 7 bits of the bend: LSB 64 and MSB 64 give (64 * 128 + 64) / 128 =
            // 64.
            const int input = (data[2] * 128 + data[1]) / 128;

            for (auto& d : directives)
            {
                if (d.kind == MidiDirective::pitchBend)
                {
                    passThrough = false;
                    emit (destination, d, d.mapValue (input), channel, position, budget);
                }
            }
        }
        else if ((type == 0x80 || type == 0x90) && size >= 3)
        {
            const int noteNumber = data[1];
            // A note-on with velocity 0 counts as off, so the directive sees 127 for on and 0 for
            // off.
            const bool isOn = type == 0x90 && data[2] > 0;

            for (auto& d : directives)
            {
                if (d.kind == MidiDirective::note && d.sourceNumber == noteNumber && channelMatches (d, channel))
                {
                    passThrough = false;
                    emit (destination, d, d.mapValue (isOn ? 127 : 0), channel, position, budget);
                }
            }
        }
        else if (type == 0xd0 && size >= 2)
        {
            for (auto& d : directives)
            {
                if (d.kind == MidiDirective::channelPressure)
                {
                    passThrough = false;
                    emit (destination, d, d.mapValue (data[1]), channel, position, budget);
                }
            }
        }

        if (! passThrough)
            continue;

        // An unchanged event was reserved for above, so the emitted controllers could not take its
        // room.
        if (destination.data.size() + bytesPerStoredEvent (size) <= capacityBytes)
            destination.addEvent (data, size, position);
        else
            droppedEvents.fetch_add (1, std::memory_order_relaxed);
    }

    return true;
}
