// Events too large for the framework's MIDI buffers, met where the processor adds events
// of its own sources to a block: the remote input's, the MIDI file player's and the
// on-screen keyboard's. The buffer keeps each event's size in 16 bits beside a 6-byte
// head and walks its events by that size: past 65,529 bytes it loses its place, and
// adding the next event either never ends or writes inside the large one.

#include "ProcessorSupport.h"
#include "core/MidiEventSize.h"
#include "miditools/remote/IPCReceiverClass.h"
#include "support/HangWatchdog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using Bytes = std::vector<juce::uint8>;

Bytes sysExOf (int messageBytes)
{
    Bytes b ((size_t) messageBytes, 0x2a);
    b.front() = 0xf0;
    b[1] = 0x7d;
    b.back() = 0xf7;
    return b;
}

/** Stores an event as the buffer stores it (position, 16-bit size, bytes), as a source
    that filled its buffer itself would have. */
void appendStored (juce::MidiBuffer& buffer, int position, const Bytes& bytes)
{
    juce::uint8 head[6];
    const auto size = (juce::uint16) bytes.size();
    std::memcpy (head, &position, 4);
    std::memcpy (head + 4, &size, 2);
    buffer.data.addArray (static_cast<const juce::uint8*> (head), 6);
    buffer.data.addArray (bytes.data(), (int) bytes.size());
}

/** The notes the MIDI handler took, in the order it took them. */
std::vector<Bytes> notesRouted (PluginProjectAudioProcessor& p)
{
    std::vector<Bytes> notes;
    p.midiMonitorFeed.popAll ([&notes] (const MidiMonitorEntry& e)
    {
        if (e.message.isNoteOnOrOff())
            notes.emplace_back (e.message.getRawData(), e.message.getRawData() + e.message.getRawDataSize());
    });
    return notes;
}
} // namespace

TEST (OversizedMidiEvents, TheProcessorDropsThemWhereItAddsItsSourcesEventsToABlock)
{
    enum class Source { remoteInput, filePlayer, keyboard };
    const Bytes upperNote { 0x90, 60, 100 }, lowerNote { 0x91, 48, 100 };

    struct Case { const char* source; Source kind; int messageBytes; bool arrives; };
    const Case cases[] = {
        { "remote input",       Source::remoteInput, largestMidiEventBytes, true },
        { "remote input",       Source::remoteInput, 65530,                 false },
        { "remote input",       Source::remoteInput, 65533,                 false },
        { "MIDI file player",   Source::filePlayer,  largestMidiEventBytes, true },
        { "MIDI file player",   Source::filePlayer,  65530,                 false },
        { "MIDI file player",   Source::filePlayer,  65535,                 false },
        { "on-screen keyboard", Source::keyboard,    largestMidiEventBytes, true },
        { "on-screen keyboard", Source::keyboard,    65530,                 false },
        { "on-screen keyboard", Source::keyboard,    70000,                 false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.source) + ", " + juce::String (c.messageBytes) + " bytes");
        CleanSettingsFolder clean;
        PluginProjectAudioProcessor p;
        p.prepareToPlay (44100.0, 512);
        p.midiMonitorFeed.setAccepting (true);
        const auto sysEx = sysExOf (c.messageBytes);

        // Both notes beside the large message, one before it and one after it.
        {
            const HangWatchdog watchdog ("the processor's sources taking a large system-exclusive message");
            switch (c.kind)
            {
                case Source::remoteInput:
                    p.setGlobalSetting ("RemotePort", juce::String (freePort()));
                    ASSERT_TRUE (p.setRemoteInputEnabled (true));
                    // No sender: the receiver keeps what its buffer holds for the block.
                    appendStored (p.remoteInput->midiBuffer, 0, upperNote);
                    appendStored (p.remoteInput->midiBuffer, 0, sysEx);
                    appendStored (p.remoteInput->midiBuffer, 0, lowerNote);
                    break;
                case Source::filePlayer:
                    appendStored (p.filePlayerMidiBuffer, 0, upperNote);
                    appendStored (p.filePlayerMidiBuffer, 0, sysEx);
                    appendStored (p.filePlayerMidiBuffer, 0, lowerNote);
                    break;
                case Source::keyboard:
                    p.keyboardWindowOpen = true;
                    p.keyboardHandOver.play (juce::MidiMessage (upperNote.data(), 3));
                    p.keyboardHandOver.play (juce::MidiMessage (sysEx.data(), (int) sysEx.size()));
                    p.keyboardHandOver.play (juce::MidiMessage (lowerNote.data(), 3));
                    break;
            }

            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);
        }

        EXPECT_EQ (notesRouted (p), (std::vector<Bytes> { upperNote, lowerNote })) << "the notes beside it, in order";

        const auto dropped = c.kind == Source::keyboard ? (juce::uint64) p.keyboardHandOver.getDroppedPlayedEvents()
                                                         : p.getNumDroppedOversizedEvents();
        EXPECT_EQ (dropped, c.arrives ? 0u : 1u);
        EXPECT_EQ (p.upperMidiActivity.load(), 3);
        EXPECT_EQ (p.lowerMidiActivity.load(), 3);

        float peak = 0.0f;
        for (int block = 0; block < 10; ++block)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);
            peak = std::max (peak, buffer.getMagnitude (0, 0, 512));
        }
        EXPECT_GT (peak, 0.01f) << "the notes play";
        EXPECT_TRUE (std::isfinite (peak));

        if (c.kind == Source::remoteInput)
            p.setRemoteInputEnabled (false);
    }
}
