/*
 * Rewrites a block of MIDI events by the table's directives: an event a directive matches
 * (controller, completed parameter number, System Exclusive byte, pitch bend, note or channel
 * pressure) is dropped, and each matching directive emits one control change in its place, so one
 * event can yield several. Unmatched events are copied unchanged at their positions. The RPN
 * detector keeps its state across calls, so a parameter number split over blocks still completes.
 */
#include "miditools/DirectiveTable.h"

namespace
{
    // A source channel of 0 matches every channel; any other value must equal the incoming
    // channel, counted 1 to 16.
    bool channelMatches (const MidiDirective& d, int channel) noexcept
    {
        return d.sourceChannel == 0 || d.sourceChannel == channel;
    }
}

void DirectiveTable::emit (juce::MidiBuffer& destination, const MidiDirective& d, int output,
                           int sourceChannel, int samplePosition) noexcept
{
    // A negative output emits nothing, yet the caller has already marked the event as taken, so it
    // is dropped rather than passed through.
    if (output < 0)
        return;

    int channel = d.targetChannel;

    // With no target channel, controller, parameter-number and note directives answer on the
    // incoming channel; the other kinds use channel 1.
    if (channel <= 0)
    {
        const bool channelled = d.kind == MidiDirective::controlChange
                             || d.kind == MidiDirective::parameterNumber
                             || d.kind == MidiDirective::note;
        channel = channelled ? sourceChannel : 1;
    }

    // Out-of-range targets are clamped, so a target of 20 sends on channel 16.
    channel = juce::jlimit (1, 16, channel);

    // Status 0xB0 plus the zero-based channel (channel 3 gives 0xB2), then controller and value
    // cut to 7 bits, so an output of 200 goes out as 72.
    const juce::uint8 bytes[3] = { (juce::uint8) (0xb0 + channel - 1),
                                   (juce::uint8) (d.targetController & 0x7f),
                                   (juce::uint8) (output & 0x7f) };
    destination.addEvent (bytes, 3, samplePosition);
}

void DirectiveTable::apply (const juce::MidiBuffer& source, juce::MidiBuffer& destination) noexcept
{
    destination.clear();

    for (const auto metadata : source)
    {
        const auto* data = metadata.data;
        const int size = metadata.numBytes;
        const int position = metadata.samplePosition;
        bool passThrough = true;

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
            // Every controller reaches the detector, including those a control-change directive
            // also takes.
            const bool isComplete = rpnDetector.parseControllerMessage (channel, controller, value, completed);

            for (auto& d : directives)
            {
                if (d.kind == MidiDirective::controlChange && d.sourceNumber == controller && channelMatches (d, channel))
                {
                    passThrough = false;
                    emit (destination, d, d.mapValue (value), channel, position);
                }
            }

            if (isComplete)
            {
                // A 14-bit value is scaled to 0..127 by integer division: 8192 gives 8192 * 127 /
                // 16383 = 63.
                const int input = completed.is14Bit ? completed.value * 127 / 16383 : completed.value;

                for (auto& d : directives)
                {
                    if (d.kind == MidiDirective::parameterNumber && d.sourceNumber == completed.parameterNumber
                        && channelMatches (d, channel))
                    {
                        passThrough = false;
                        emit (destination, d, d.mapValue (input), channel, position);
                    }
                }

                // Reset after each completed number, whether or not a directive matched it.
                rpnDetector.reset();
            }
        }
        else if (status == 0xf0)
        {
            // Positions 1 up to the last byte of the message (the closing 0xF7);
            // a position past the message matches nothing.
            for (auto& d : directives)
            {
                // sourceNumber indexes the message bytes, byte 0 being the 0xF0 status.
                if (d.kind == MidiDirective::sysExByte && d.sourceNumber >= 1 && d.sourceNumber < size)
                {
                    passThrough = false;
                    emit (destination, d, d.mapValue (data[d.sourceNumber]), 1, position);
                }
            }
        }
        else if (type == 0xe0 && size >= 3)
        {
            // Only the high 7 bits count: the centre 0x2000 (LSB 0, MSB 64) gives 64. Pitch-bend
            // directives ignore source number and channel.
            const int input = (data[2] * 128 + data[1]) / 128;

            for (auto& d : directives)
            {
                if (d.kind == MidiDirective::pitchBend)
                {
                    passThrough = false;
                    emit (destination, d, d.mapValue (input), channel, position);
                }
            }
        }
        else if ((type == 0x80 || type == 0x90) && size >= 3)
        {
            const int noteNumber = data[1];
            // A note-on with velocity 0 counts as off; matching directives receive 127 for on and
            // 0 for off.
            const bool isOn = type == 0x90 && data[2] > 0;

            for (auto& d : directives)
            {
                if (d.kind == MidiDirective::note && d.sourceNumber == noteNumber && channelMatches (d, channel))
                {
                    passThrough = false;
                    emit (destination, d, d.mapValue (isOn ? 127 : 0), channel, position);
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
                    emit (destination, d, d.mapValue (data[1]), channel, position);
                }
            }
        }

        // Program changes, polyphonic pressure, other system messages and channel messages too
        // short for their branch arrive here unchanged.
        if (passThrough)
            destination.addEvent (data, size, position);
    }
}
