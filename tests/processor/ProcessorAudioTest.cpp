/*
 * Tests of the processor's audio and MIDI behaviour, each driving a fresh
 * PluginProjectAudioProcessor through prepareToPlay and processBlock with MIDI built here. render
 * stitches consecutive blocks into one long buffer and gathers each block's outgoing MIDI at that
 * block's offset, so a test can read a peak from a chosen sample onward with peak, past an attack
 * or a decay. Parameters go in through setParam, and per the tests' own comments a change reaches
 * the chain when the next block starts. Each test holds a CleanSettingsFolder for its whole run;
 * settings written by one processor in that scope are read by the next, as
 * DrawbarPresetKeysPersist relies on.
 */
#include "ProcessorSupport.h"
#include "engine/chain/OrganSignalChain.h"
#include "miditools/monitors/MidiMonitor.h"
#include "miditools/monitors/QvoMidiChordDetector.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// One rendering: every block's audio back to back, and every block's output MIDI shifted to where
// that block starts.
struct Rendered
{
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midiOut;
};

/** Renders `blocks` blocks of `blockSize` samples, with `midi` in the first block. */
Rendered render (PluginProjectAudioProcessor& p, int channels, int blockSize, int blocks, const juce::MidiBuffer& midi = {})
{
    // Sizes the whole result up front; each block is copied into its slot, so a test can read
    // samples across block edges as one stream.
    Rendered r;
    r.audio.setSize (channels, blockSize * blocks);
    for (int b = 0; b < blocks; ++b)
    {
        juce::AudioBuffer<float> block (channels, blockSize);
        juce::MidiBuffer m;
        // Only the first block gets the caller's MIDI, so later blocks never replay the same
        // notes.
        if (b == 0)
            m = midi;
        p.processBlock (block, m);
        // A length of -1 takes every event from sample 0 on; with blocks of 256, an event at
        // sample 10 of the third block lands at 522.
        r.midiOut.addEvents (m, 0, -1, b * blockSize);
        for (int ch = 0; ch < channels; ++ch)
            r.audio.copyFrom (ch, b * blockSize, block, ch, 0, blockSize);
    }
    return r;
}

// Every note starts at sample 0 with velocity 100; channels are 1-based, as juce::MidiMessage
// takes them.
juce::MidiBuffer notes (std::initializer_list<std::pair<int, int>> channelAndNote)
{
    juce::MidiBuffer m;
    for (auto [channel, note] : channelAndNote)
        m.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100), 0);
    return m;
}

// Magnitude from `from` to the end of the buffer; `from` must not exceed the sample count.
float peak (const juce::AudioBuffer<float>& b, int channel, int from = 0)
{
    return b.getMagnitude (channel, from, b.getNumSamples() - from);
}

void setParam (PluginProjectAudioProcessor& p, const char* id, float normalised)
{
    parameterOf (p, id).setValueNotifyingHost (normalised);
}
} // namespace

// The cases expect the engine rate to be the host rate divided by holdFactor + 1: 176400 gives
// 44100 with hold 3, 144000 gives 48000 with hold 2, 50000 gives 25000 with hold 1.
TEST (ProcessorAudio, EngineRateAndHoldFactor)
{
    CleanSettingsFolder clean;
    struct Case { double rate; float engine; int hold; };
    const Case cases[] = { { 44100, 44100, 0 }, { 48000, 48000, 0 }, { 88200, 44100, 1 }, { 96000, 48000, 1 },
                           { 176400, 44100, 3 }, { 192000, 48000, 3 }, { 352800, 44100, 7 }, { 384000, 48000, 7 },
                           // Other rates: the engine runs at the host rate or an exact fraction of it.
                           { 22050, 22050, 0 }, { 32000, 32000, 0 }, { 64000, 32000, 1 }, { 144000, 48000, 2 },
                           { 50000, 25000, 1 } };
    // One processor prepared again at each rate, so each case also checks that a new preparation
    // replaces what the previous one set.
    PluginProjectAudioProcessor p;
    for (auto& c : cases)
    {
        p.prepareToPlay (c.rate, 100);
        EXPECT_EQ (p.engineSampleRate, c.engine) << c.rate;
        EXPECT_EQ (p.holdFactor, c.hold) << c.rate;
    }
}

// The chain is compared by address: a new block size at the same engine rate must keep the same
// object.
TEST (ProcessorAudio, ChainIsRebuiltOnlyWhenTheEngineRateChanges)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    p.prepareToPlay (44100.0, 256);
    auto* first = p.signalChain.get();
    p.prepareToPlay (44100.0, 512);
    EXPECT_EQ (p.signalChain.get(), first);
    p.prepareToPlay (48000.0, 512);
    auto* second = p.signalChain.get();
    EXPECT_NE (second, first);
    p.prepareToPlay (48000.0, 128);
    EXPECT_EQ (p.signalChain.get(), second);
}

TEST (ProcessorAudio, HeldSamplesComeInGroupsAcrossOddBlocks)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    // At 96000 the hold factor is 1, so each engine sample is written twice; a block of 333 is
    // odd, so the pair at 332 and 333 spans the first block edge and the hold must carry over it.
    p.prepareToPlay (96000.0, 333);
    auto r = render (p, 2, 333, 12, notes ({ { 1, 60 } }));
    const float* l = r.audio.getReadPointer (0);
    // Pairs are checked over the stitched buffer, not per block, which is what catches a group
    // broken at a block edge.
    for (int i = 0; i + 1 < r.audio.getNumSamples(); i += 2)
        ASSERT_EQ (l[i], l[i + 1]) << "pair at " << i;
    EXPECT_GT (peak (r.audio, 0), 0.001f);
}

TEST (ProcessorAudio, ThreeChannelsPlayThreeDivisions)
{
    CleanSettingsFolder clean;
    for (int channel : { 1, 2, 3 })
    {
        // Without leakage the organ is silent until a key plays.
        PluginProjectAudioProcessor p;
        p.prepareToPlay (44100.0, 512);
        // Leakage and rotary noises at zero leave only the key's own sound; the pedal drawbar at
        // full lets channel 3 (note 40) be heard.
        setParam (p, "sld_Leakage", 0.0f);
        setParam (p, "sld_RotaryNoises", 0.0f);
        setParam (p, "sld_db_pd_1", 1.0f);
        auto r = render (p, 2, 512, 20, notes ({ { channel, channel == 3 ? 40 : 60 } }));
        // Reading from sample 4096 skips the first eight blocks, so the measure is of the held key
        // rather than its start.
        EXPECT_GT (peak (r.audio, 0, 4096), 0.001f) << "channel " << channel;

        PluginProjectAudioProcessor q;
        q.prepareToPlay (44100.0, 512);
        setParam (q, "sld_Leakage", 0.0f);
        setParam (q, "sld_RotaryNoises", 0.0f);
        // A second processor with the same settings but a note on channel 9 must stay under 5% of
        // the played level.
        auto silent = render (q, 2, 512, 20, notes ({ { 9, 60 } }));
        EXPECT_LT (peak (silent.audio, 0, 4096), peak (r.audio, 0, 4096) * 0.05f) << "an unassigned channel plays nothing";
    }
}

TEST (ProcessorAudio, FourChannelsCarryTheDryOrgan)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    p.prepareToPlay (44100.0, 512);
    auto r = render (p, 4, 512, 10, notes ({ { 1, 60 } }));
    // With four channels the third and fourth carry the dry organ and must match sample for
    // sample.
    EXPECT_GT (peak (r.audio, 2), 0.001f);
    for (int i = 0; i < r.audio.getNumSamples(); ++i)
        ASSERT_EQ (r.audio.getSample (2, i), r.audio.getSample (3, i));

    PluginProjectAudioProcessor six;
    six.prepareToPlay (44100.0, 512);
    auto r6 = render (six, 6, 512, 10, notes ({ { 1, 60 } }));
    // With six channels the test expects channels 3 to 6 to stay at zero.
    for (int ch = 2; ch < 6; ++ch)
        EXPECT_EQ (peak (r6.audio, ch), 0.0f) << "channel " << ch + 1;
}

TEST (ProcessorAudio, WhatTheHostLeftInItsChannelsNeverReachesTheOutput)
{
    // Hosts hand over their channels as the previous block left them. Whatever they hold
    // (here numbers far past full scale, and NaN), the organ's output is the one it renders
    // into silent channels, to the bit: on every channel, with the dry pair and without,
    // in blocks of one sample and of many.
    CleanSettingsFolder clean;
    struct Case { int channels; int blockSize; };
    for (const auto c : { Case { 2, 1 }, Case { 4, 1 }, Case { 4, 16 }, Case { 4, 512 }, Case { 3, 64 }, Case { 6, 64 }, Case { 1, 16 } })
    {
        // A fresh processor per rendering, so both runs start from the same state and can be
        // compared bit for bit.
        auto renderWith = [&] (float leftOver)
        {
            PluginProjectAudioProcessor p;
            p.prepareToPlay (44100.0, 512);
            juce::AudioBuffer<float> out (c.channels, 4096);
            for (int start = 0; start < out.getNumSamples(); start += c.blockSize)
            {
                juce::AudioBuffer<float> block (c.channels, c.blockSize);
                // Fills every channel of every block with the leftover value before processBlock,
                // as a host that reuses its buffers would.
                for (int ch = 0; ch < c.channels; ++ch)
                    juce::FloatVectorOperations::fill (block.getWritePointer (ch), leftOver, c.blockSize);
                auto midi = start == 0 ? notes ({ { 1, 60 }, { 1, 64 }, { 2, 48 }, { 3, 36 } }) : juce::MidiBuffer();
                p.processBlock (block, midi);
                for (int ch = 0; ch < c.channels; ++ch)
                    out.copyFrom (ch, start, block, ch, 0, c.blockSize);
            }
            return out;
        };

        const auto fromSilence = renderWith (0.0f);
        EXPECT_GT (peak (fromSilence, 0), 0.001f);
        for (const float leftOver : { 1.0e9f, std::numeric_limits<float>::quiet_NaN() })
        {
            const auto rendered = renderWith (leftOver);
            // ASSERT_EQ fails on any NaN in the output, since NaN equals nothing, so the NaN case
            // also proves no NaN gets through.
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < rendered.getNumSamples(); ++i)
                    ASSERT_EQ (rendered.getSample (ch, i), fromSilence.getSample (ch, i))
                        << c.channels << " channels in blocks of " << c.blockSize << ", channel " << ch + 1 << ", sample " << i
                        << ", the host's channels holding " << leftOver;
        }
    }
}

TEST (ProcessorAudio, IncomingMidiIsNeverPassedThrough)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    p.prepareToPlay (44100.0, 256);
    auto r = render (p, 2, 256, 2, notes ({ { 1, 60 }, { 2, 48 } }));
    // Two blocks with notes on channels 1 and 2; no output MIDI at all is expected.
    EXPECT_TRUE (r.midiOut.isEmpty());
}

TEST (ProcessorAudio, ControllerSnapshotAtPreparation)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    // With SendCCsnapshot set, the first block after preparation is expected to carry at least 50
    // controller events.
    p.setGlobalSetting ("SendCCsnapshot", "1");
    p.prepareToPlay (44100.0, 256);
    auto r = render (p, 2, 256, 1);
    int volume = -1;
    for (const auto m : r.midiOut)
        if (m.getMessage().isControllerOfType (7))
            volume = m.getMessage().getControllerValue();
    // Truncated and masked to seven bits: a volume of 0.8 gives 101.6, taken as 101.
    const int expected = (int) (127.0f * parameterOf (p, "sld_Volume").getValue()) & 0x7f;
    EXPECT_EQ (volume, expected) << "sld_Volume on controller 7";
    EXPECT_GE (r.midiOut.getNumEvents(), 50);
}

TEST (ProcessorAudio, SplitAndTranspose)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    p.prepareToPlay (44100.0, 256);
    setParam (p, "btn_Split", 1.0f);
    // Split on and the lower octave at +12 are set before the block, so its first note already
    // meets the new routing.
    setParam (p, "cmb_LowerOctave", 1.0f);   // +12
    // Changes reach the chain when the next block starts, before its first event.
    render (p, 2, 256, 1, notes ({ { 1, 55 } }));
    ASSERT_TRUE (p.signalChain->splitOn);
    // Channel 1 note 55 falls below the split into division 2; the engine's key is the note plus
    // 12 minus 36, here 31.
    EXPECT_TRUE (p.signalChain->engine.isKeyActive (2, 55 + 12 - 36)) << "below the split, an octave up";
    EXPECT_EQ (p.upperMidiActivity.load(), 3) << "the LED follows the channel, not the split";
    EXPECT_EQ (p.lowerMidiActivity.load(), 0);
}

TEST (ProcessorAudio, SustainPedalFunctions)
{
    CleanSettingsFolder clean;
    struct Case { int function; std::vector<int> pedal; std::vector<float> switchValues; };
    // Traced per step: function 2 flips the switch between 1 and 0 on each press and ignores
    // releases; 3 follows the pedal; 7 goes to 1 on the first press and 0.5 on the next; 8 gives 1
    // while down and 0.5 on release.
    const Case cases[] = {
        { 2, { 127, 0, 127, 0 }, { 1.0f, 1.0f, 0.0f, 0.0f } },
        { 3, { 127, 0 }, { 1.0f, 0.0f } },
        { 7, { 127, 0, 127 }, { 1.0f, 1.0f, 0.5f } },
        { 8, { 127, 0 }, { 1.0f, 0.5f } },
    };
    for (auto& c : cases)
    {
        PluginProjectAudioProcessor p;
        p.setGlobalSetting ("SustainPedalFunction", juce::String (c.function));
        p.prepareToPlay (44100.0, 64);
        for (size_t i = 0; i < c.pedal.size(); ++i)
        {
            juce::MidiBuffer m;
            m.addEvent (juce::MidiMessage::controllerEvent (1, 64, c.pedal[i]), 0);
            render (p, 2, 64, 1, m);
            EXPECT_FLOAT_EQ (parameterOf (p, "sld_RotarySwitch").getValue(), c.switchValues[i])
                << "function " << c.function << " step " << i;
        }
    }

    // The same pedal state twice does nothing; two presses in one block both count.
    PluginProjectAudioProcessor p;
    p.setGlobalSetting ("SustainPedalFunction", "2");
    p.prepareToPlay (44100.0, 64);
    juce::MidiBuffer twice;
    // Two events at value 100 in a row: the second is the same state, so the switch toggles only
    // once, to 1.
    twice.addEvent (juce::MidiMessage::controllerEvent (1, 64, 100), 0);
    twice.addEvent (juce::MidiMessage::controllerEvent (1, 64, 100), 1);
    render (p, 2, 64, 1, twice);
    EXPECT_FLOAT_EQ (parameterOf (p, "sld_RotarySwitch").getValue(), 1.0f);
    juce::MidiBuffer pressTwice;
    pressTwice.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 0);
    // Starting from 1, the presses at samples 1 and 3 each toggle, off and then on again; the
    // releases between them change nothing.
    pressTwice.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 1);
    pressTwice.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 2);
    pressTwice.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 3);
    render (p, 2, 64, 1, pressTwice);
    EXPECT_FLOAT_EQ (parameterOf (p, "sld_RotarySwitch").getValue(), 1.0f) << "toggled off, then on again";
}

TEST (ProcessorAudio, SustainHoldsTheUpperManual)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    // Function 4 holds the upper manual: the note is released at sample 2, yet must still sound
    // after sample 10000.
    p.setGlobalSetting ("SustainPedalFunction", "4");
    p.prepareToPlay (44100.0, 512);
    juce::MidiBuffer m;
    m.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
    m.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 1);
    m.addEvent (juce::MidiMessage::noteOff (1, 60), 2);
    auto held = render (p, 2, 512, 30, m);
    EXPECT_GT (peak (held.audio, 0, 10000), 0.001f) << "still sounding while the pedal is down";

    juce::MidiBuffer release;
    release.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 0);
    // Twenty blocks after the pedal lets go are rendered and discarded, so the next twenty measure
    // only what is left after the decay.
    render (p, 2, 512, 20, release);
    auto after = render (p, 2, 512, 20);
    EXPECT_LT (peak (after.audio, 0), peak (held.audio, 0, 10000) * 0.1f);
}

TEST (ProcessorAudio, AftertouchAndAllNotesOff)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    p.setGlobalSetting ("UseAftertouch", "1");
    p.prepareToPlay (44100.0, 256);
    juce::MidiBuffer m;
    m.addEvent (juce::MidiMessage::channelPressureChange (5, 64), 0);
    render (p, 2, 256, 1, m);
    // Channel pressure of 64 sets the switch to 1 and 63 sets it to 0, so the boundary lies
    // between those two values.
    EXPECT_EQ (parameterOf (p, "sld_RotarySwitch").getValue(), 1.0f);
    m.clear();
    m.addEvent (juce::MidiMessage::channelPressureChange (5, 63), 0);
    render (p, 2, 256, 1, m);
    EXPECT_EQ (parameterOf (p, "sld_RotarySwitch").getValue(), 0.0f);

    render (p, 2, 256, 1, notes ({ { 1, 60 }, { 2, 48 }, { 3, 36 } }));
    juce::MidiBuffer off;
    // All notes off (controller 123) comes on channel 7, away from the three played channels, and
    // is still expected to silence them after 40 blocks.
    off.addEvent (juce::MidiMessage::controllerEvent (7, 123, 0), 0);
    render (p, 2, 256, 40, off);
    auto after = render (p, 2, 256, 20);
    EXPECT_LT (peak (after.audio, 0), 0.01f);
}

TEST (ProcessorAudio, DrawbarPresetOctave)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    p.setGlobalSetting ("DbPresetOctave", "1");
    p.prepareToPlay (44100.0, 256);
    // With DbPresetOctave on, an upper note at 30 is expected to select upper preset 6 and a lower
    // note at 24 lower preset 0.
    render (p, 2, 256, 1, notes ({ { 1, 30 } }));
    EXPECT_EQ (p.signalChain->upperPreset, 6);
    render (p, 2, 256, 1, notes ({ { 2, 24 } }));
    EXPECT_EQ (p.signalChain->lowerPreset, 0);
}

TEST (ProcessorAudio, DrawbarPresetKeysPersist)
{
    CleanSettingsFolder clean;
    {
        PluginProjectAudioProcessor p;
        // Set before any prepareToPlay, where a change is applied to the chain at once, so the
        // store below takes these values.
        setParam (p, "sld_db_up_b1", 1.0f);
        setParam (p, "sld_db_up_b3", 0.75f);
        for (int d : { 2, 4, 5, 6, 7, 8, 9 })
            setParam (p, ("sld_db_up_b" + juce::String (d)).toRawUTF8(), 0.0f);
        setParam (p, "sld_db_up_b2", 1.0f);
        p.signalChain->storeDrawbarPreset (false, 3);
        // The upper key is stored as nine comma-separated values in drawbar order.
        EXPECT_EQ (p.getGlobalSetting ("UP3", {}), juce::String ("1,1,0.75,0,0,0,0,0,0"));
        p.setGlobalSetting ("LO2", "0.5,0.5,0.5");   // three numbers: ignored
        // NaN, 2 and -1 are expected back as 0, 1 and 0 by the checks below.
        p.setGlobalSetting ("LO4", "nan,2,-1,0.5,0.5,0.5,0.5,0.5,0.5");
    }

    // A new processor in the same settings scope reads the keys back at construction, without
    // preparation.
    PluginProjectAudioProcessor p;
    EXPECT_FLOAT_EQ (p.signalChain->getDrawbarPreset (0, 3, 2), 0.75f);
    EXPECT_FLOAT_EQ (p.signalChain->getDrawbarPreset (1, 2, 2), 0.5f) << "the factory preset is kept";
    EXPECT_EQ (p.signalChain->getDrawbarPreset (1, 4, 0), 0.0f);
    EXPECT_EQ (p.signalChain->getDrawbarPreset (1, 4, 1), 1.0f);
    EXPECT_EQ (p.signalChain->getDrawbarPreset (1, 4, 2), 0.0f);
}

TEST (ProcessorAudio, KeyboardDisplayAndChordWhileTheWindowIsOpen)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    p.prepareToPlay (44100.0, 256);
    render (p, 2, 256, 1, notes ({ { 1, 60 } }));
    // While the keyboard window is closed, nothing is queued for display even though a note was
    // played.
    EXPECT_TRUE (p.keyboardHandOver.takeShownEvents().isEmpty()) << "nothing while the window is closed";

    p.keyboardWindowOpen = true;
    // The on-screen keyboard's note is taken into the next block along with the host's pedal note
    // on channel 3.
    p.keyboardHandOver.play (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90));
    render (p, 2, 256, 1, notes ({ { 3, 40 } }));
    juce::MidiBuffer left;
    p.keyboardHandOver.takePlayedEvents (left);
    EXPECT_TRUE (left.isEmpty()) << "the on-screen keyboard's events were taken";

    juce::Array<int> statuses;
    for (const auto m : p.keyboardHandOver.takeShownEvents())
        statuses.add (m.data[0]);
    EXPECT_TRUE (statuses.contains (0x90)) << "upper manual note";
    EXPECT_TRUE (statuses.contains (0x92)) << "pedal note";
    // The chord detector counts the on-screen keyboard's note as held.
    EXPECT_EQ (p.chordDetector->heldNotes[64], 1);
    EXPECT_EQ (p.lowerMidiActivity.load(), 0) << "a pedal note lights no manual LED";
}

TEST (ProcessorAudio, MidiMonitorSeesTheBlockOnlyWhileShown)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    p.prepareToPlay (44100.0, 256);

    // The monitor is the editor's, made on the message thread from the processor's feed.
    auto monitor = std::make_unique<MidiMonitor> (p.midiMonitorFeed);

    juce::MidiBuffer cc;
    cc.addEvent (juce::MidiMessage::controllerEvent (1, 20, 5), 0);
    render (p, 2, 256, 1, cc);
    EXPECT_FALSE (p.midiMonitorFeed.hasEntries()) << "a hidden monitor is not fed";
    MessagePump::drain();
    EXPECT_EQ (monitor->getLineCount(), 0) << "a hidden monitor is not fed";

    juce::Component parent;
    parent.setSize (400, 300);
    parent.addAndMakeVisible (*monitor);
    monitor->setBounds (0, 0, 400, 300);
    EXPECT_TRUE (monitor->isAcceptingEntries());
    render (p, 2, 256, 1, cc);
    // Entries travel to the monitor through the message thread, so the test pumps messages until a
    // line appears.
    MessagePump::until ([&] { return monitor->getLineCount() >= 1; });
    EXPECT_GE (monitor->getLineCount(), 1);
    EXPECT_TRUE (monitor->getLogText().contains ("Controller      CH:  1  CC NUM:  20  VALUE:   5"));

    // Gone with the editor: the processor plays on and queues nothing more.
    monitor.reset();
    EXPECT_FALSE (p.midiMonitorFeed.isAccepting());
    render (p, 2, 256, 1, cc);
    EXPECT_FALSE (p.midiMonitorFeed.hasEntries());
}

TEST (ProcessorAudio, AHeldChordSoundsOnThroughPreparationAndAProgramChange)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    // The rate and block size are set on the processor before preparing.
    p.setRateAndBufferSizeDetails (44100.0, 512);
    p.prepareToPlay (44100.0, 512);
    auto chord = render (p, 4, 512, 40, notes ({ { 1, 60 }, { 1, 64 }, { 1, 67 } }));
    // Measured on the dry channel from block 20 on, after the chord's attack.
    const float held = peak (chord.audio, 2, 512 * 20);
    ASSERT_GT (held, 0.001f);

    p.setCurrentProgram (3);   // same engine, same keyboard routing
    auto after = render (p, 4, 512, 40);
    EXPECT_GT (peak (after.audio, 2, 512 * 20), held * 0.3f) << "the dry organ still carries the chord";
}
