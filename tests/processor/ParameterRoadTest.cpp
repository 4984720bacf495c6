// Parameter changes reach the signal chain by one road: the changing thread marks the
// row, and the thread that renders applies it before the next event or span. While no
// block may run, the changing thread applies it itself.

#include "ProcessorSupport.h"
#include "engine/chain/OrganSignalChain.h"
#include "processor/DrawbarPresetKeys.h"
#include "processor/QvoMidiMapManager.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
void processOneBlock (PluginProjectAudioProcessor& p, juce::MidiBuffer& midi, int samples = 256)
{
    juce::AudioBuffer<float> block (2, samples);
    p.processBlock (block, midi);
}

/** What the listeners of the organ's parameters heard, and on which thread: a parameter's
    own listener (as the editor's) and the processor's (as a wrapper's, which tells the
    host). */
struct HeardChanges : juce::AudioProcessorParameter::Listener, juce::AudioProcessorListener
{
    struct Change { int index; float value; bool onMessageThread; };

    explicit HeardChanges (PluginProjectAudioProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
        processor.addListener (this);
    }

    ~HeardChanges() override
    {
        processor.removeListener (this);
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    void parameterValueChanged (int index, float value) override { add (parameterChanges, index, value); }
    void parameterGestureChanged (int, bool) override {}
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { add (processorChanges, index, value); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    /** The last value heard of the row by both kinds of listener, or -1 while either
        heard nothing of it. */
    float lastHeard (const char* id)
    {
        const int index = findControlIndex (id);
        const std::lock_guard<std::mutex> lock (changesLock);
        float value[2] = { -1.0f, -1.0f };
        int kind = 0;
        for (const auto* changes : { &parameterChanges, &processorChanges })
        {
            for (const auto& c : *changes)
                if (c.index == index)
                    value[kind] = c.value;
            ++kind;
        }
        return value[0] == value[1] ? value[0] : -1.0f;
    }

    int heardOffTheMessageThread()
    {
        const std::lock_guard<std::mutex> lock (changesLock);
        int count = 0;
        for (const auto* changes : { &parameterChanges, &processorChanges })
            for (const auto& c : *changes)
                count += c.onMessageThread ? 0 : 1;
        return count;
    }

private:
    void add (std::vector<Change>& changes, int index, float value)
    {
        const bool onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        const std::lock_guard<std::mutex> lock (changesLock);
        changes.push_back ({ index, value, onMessageThread });
    }

    PluginProjectAudioProcessor& processor;
    std::mutex changesLock;
    std::vector<Change> parameterChanges, processorChanges;
};
} // namespace

TEST (ParameterRoad, AChangeWhileBlocksRunReachesTheChainWhenTheNextBlockStarts)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    p.prepareToPlay (44100.0, 256);
    ASSERT_FALSE (p.signalChain->splitOn);

    // A host thread and the message thread change parameters between two blocks.
    std::thread host ([&p] { parameterOf (p, "btn_Split").setValueNotifyingHost (1.0f); });
    host.join();
    parameterOf (p, "cmb_UpperOctave").setValueNotifyingHost (1.0f);

    EXPECT_EQ (parameterOf (p, "btn_Split").getValue(), 1.0f) << "the host sees the value at once";
    EXPECT_FALSE (p.signalChain->splitOn) << "the chain is left to the audio thread";
    EXPECT_EQ (p.signalChain->upperTranspose, 0);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100), 0);
    processOneBlock (p, midi);
    EXPECT_TRUE (p.signalChain->splitOn);
    EXPECT_EQ (p.signalChain->upperTranspose, 12);
    EXPECT_TRUE (p.signalChain->engine.isKeyActive (1, 62 + 12 - 36)) << "the block's first note meets the new routing";
}

TEST (ParameterRoad, WhileNoBlockMayRunTheChangingThreadAppliesTheChange)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;

    // Before the first preparation.
    parameterOf (p, "btn_Split").setValueNotifyingHost (1.0f);
    EXPECT_TRUE (p.signalChain->splitOn);

    // After releaseResources, from another thread too.
    p.prepareToPlay (44100.0, 256);
    parameterOf (p, "cmb_LowerOctave").setValueNotifyingHost (0.0f);
    EXPECT_EQ (p.signalChain->lowerTranspose, 0) << "blocks may run: waits for them";
    p.releaseResources();
    EXPECT_EQ (p.signalChain->lowerTranspose, -12) << "what waited is applied when blocks stop";

    std::thread host ([&p] { parameterOf (p, "cmb_LowerOctave").setValueNotifyingHost (1.0f); });
    host.join();
    EXPECT_EQ (p.signalChain->lowerTranspose, 12);

    // The drawbars an editor stores into a preset key are the ones just set.
    parameterOf (p, "sld_db_up_b4").setValueNotifyingHost (0.5f);
    p.signalChain->storeDrawbarPreset (false, 2);
    EXPECT_FLOAT_EQ (p.signalChain->getDrawbarPreset (0, 2, 3), 0.5f);

    // A new preparation pushes every parameter and waits for blocks again.
    p.prepareToPlay (48000.0, 256);
    EXPECT_EQ (p.signalChain->lowerTranspose, 12) << "the new chain has every value";
    parameterOf (p, "cmb_LowerOctave").setValueNotifyingHost (0.5f);
    EXPECT_EQ (p.signalChain->lowerTranspose, 12);
    juce::MidiBuffer midi;
    processOneBlock (p, midi);
    EXPECT_EQ (p.signalChain->lowerTranspose, 0);
}

TEST (ParameterRoad, AMappedControllerIsInForceForTheNextEventAtTheSameSample)
{
    // A controller mapped to the upper octave, then a note at the same sample: the note
    // is played an octave up and stays, not released by the change of routing that came
    // before it. Likewise between two events of one block, whatever the hold group.
    CleanSettingsFolder clean;
    for (double rate : { 44100.0, 96000.0 })
    {
        PluginProjectAudioProcessor p;
        p.setGlobalSetting ("ReceiveMidiCC", "1");
        p.prepareToPlay (rate, 256);
        auto& entry = *p.midiMapManager->entries[p.midiMapManager->findEntryIndex ("cmb_UpperOctave")];
        entry.cc = 20;
        entry.channel = 0;
        entry.midiMin = 0;
        entry.midiMax = 127;

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 127), 101);
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 101);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 64), 150);
        midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 151);
        processOneBlock (p, midi);

        auto& engine = p.signalChain->engine;
        EXPECT_EQ (p.signalChain->upperTranspose, 0) << rate;
        EXPECT_FALSE (engine.isKeyActive (1, 60 + 12 - 36)) << rate << ": released by the second change";
        EXPECT_TRUE (engine.isKeyActive (1, 64 - 36)) << rate << ": played after the second change, and kept";
    }
}

TEST (ParameterRoad, APresetKeyStoresTheDrawbarsJustMovedWhileNoBlockComes)
{
    // A host that prepared the organ and then stops calling blocks (a sleeping track) still
    // has the editor's store take the drawbars as the user left them, not those the chain
    // held before the move.
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    p.prepareToPlay (44100.0, 256);

    const float before = p.signalChain->getDrawbarPreset (0, 11, 0);
    ASSERT_NE (before, 0.25f);
    for (const auto& [id, value] : { std::pair { "sld_db_up_b1", 0.25f }, std::pair { "sld_db_up_b4", 0.5f },
                                     std::pair { "sld_db_lo_b9", 0.75f } })
        parameterOf (p, id).setValueNotifyingHost (value);
    ASSERT_EQ (p.signalChain->getDrawbarPreset (0, 11, 0), before) << "the move still waits for a block";

    p.storeDrawbarPreset (false, 5);
    p.storeDrawbarPreset (true, 6);
    EXPECT_FLOAT_EQ (p.getDrawbarPreset (0, 5)[0], 0.25f);
    EXPECT_FLOAT_EQ (p.getDrawbarPreset (0, 5)[3], 0.5f);
    EXPECT_FLOAT_EQ (p.getDrawbarPreset (1, 6)[8], 0.75f);
    EXPECT_FLOAT_EQ (DrawbarPresetKeys::decode (p.getGlobalSetting ("UP5", {}))->at (3), 0.5f);

    // Once blocks come again, the keys and the chain's set agree.
    juce::MidiBuffer midi;
    processOneBlock (p, midi);
    for (int d = 0; d < 9; ++d)
        EXPECT_FLOAT_EQ (p.getDrawbarPreset (0, 5)[(size_t) d], p.signalChain->getDrawbarPreset (0, 11, d)) << d;
}

TEST (ParameterRoad, ABlockWhileNoBlockMayRunOutputsSilenceAndTouchesNothing)
{
    // A host that calls processBlock before its first preparation, or after
    // releaseResources: meanwhile the changing threads own the chain.
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    for (const bool released : { false, true })
    {
        SCOPED_TRACE (released ? "after releaseResources" : "before prepareToPlay");
        if (released)
        {
            p.prepareToPlay (44100.0, 256);
            p.releaseResources();
        }

        juce::AudioBuffer<float> block (4, 256);
        for (int ch = 0; ch < 4; ++ch)
            juce::FloatVectorOperations::fill (block.getWritePointer (ch), 0.5f, 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        for (int b = 0; b < 20; ++b)
            p.processBlock (block, midi);

        for (int ch = 0; ch < 4; ++ch)
            EXPECT_EQ (block.getMagnitude (ch, 0, 256), 0.0f) << "channel " << ch;
        EXPECT_EQ (midi.getNumEvents(), 1) << "the host's MIDI comes back as it came";
        EXPECT_FALSE (p.signalChain->engine.isKeyActive (1, 60 - 36)) << "the note never reached the engine";
    }

    // Nothing of those blocks is left to sound once blocks may run again.
    p.prepareToPlay (44100.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    float peak = 0.0f;
    for (int b = 0; b < 40; ++b)
    {
        juce::MidiBuffer none;
        p.processBlock (block, none);
        peak = std::max (peak, block.getMagnitude (0, 0, 256));
    }
    EXPECT_LT (peak, 0.005f);
}

TEST (ParameterRoad, AMappedControllerReachesTheOrganAtOnceAndItsListenersFromTheMessageThread)
{
    // The volume (controller 7), the swell (11), a drawbar (12) and the rotary switch (1),
    // which moves the brake with it, played on an audio thread of their own: the organ
    // and the values the host reads follow in the block; the listeners (the editor's,
    // and the wrappers', which tell the host) hear of each, with the value the parameter
    // holds, but only on the message thread.
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    p.setGlobalSetting ("ReceiveMidiCC", "1");
    p.prepareToPlay (44100.0, 256);
    HeardChanges heard (p);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 10);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 11, 20), 20);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 12, 0), 30);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 40);
    std::thread audio ([&] { processOneBlock (p, midi); });
    audio.join();

    EXPECT_FLOAT_EQ (parameterOf (p, "sld_Volume").getValue(), std::round (100.0f / 127.0f * 1000.0f) / 1000.0f);
    EXPECT_FLOAT_EQ (parameterOf (p, "sld_Swell").getValue(), std::round (20.0f / 127.0f * 1000.0f) / 1000.0f);
    EXPECT_EQ (parameterOf (p, "sld_db_up_b1").getValue(), 0.0f);
    EXPECT_EQ (parameterOf (p, "sld_RotarySwitch").getValue(), 0.5f);
    EXPECT_EQ (p.signalChain->rotarySpeed, 0) << "the switch's middle position, stop, plays";
    const float brake = parameterOf (p, "btn_RotaryBrake").getValue();
    EXPECT_EQ (heard.heardOffTheMessageThread(), 0) << "a listener was told on the audio thread";

    ASSERT_TRUE (MessagePump::until ([&]
    {
        return heard.lastHeard ("sld_Volume") == parameterOf (p, "sld_Volume").getValue()
            && heard.lastHeard ("sld_Swell") == parameterOf (p, "sld_Swell").getValue()
            && heard.lastHeard ("sld_db_up_b1") == 0.0f
            && heard.lastHeard ("sld_RotarySwitch") == 0.5f
            && heard.lastHeard ("btn_RotaryBrake") == brake;
    })) << "the listeners never heard of the controllers";
    EXPECT_EQ (heard.heardOffTheMessageThread(), 0);

    // Told once, the organ is not changed back by what it told.
    EXPECT_FLOAT_EQ (parameterOf (p, "sld_Volume").getValue(), std::round (100.0f / 127.0f * 1000.0f) / 1000.0f);
    EXPECT_EQ (p.signalChain->rotarySpeed, 0);
}

TEST (ParameterRoad, TheRotarySwitchPlaysWhatTheHostReadsAtEveryValue)
{
    // Slow below 0.25, fast above 0.75, stop from one to the other: on every road a value
    // comes by, the host reads (value and text) the position the organ plays, at the
    // boundaries and either side of them.
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    p.setGlobalSetting ("ReceiveMidiCC", "1");
    p.prepareToPlay (44100.0, 256);
    auto& rotarySwitch = parameterOf (p, "sld_RotarySwitch");

    struct Road
    {
        const char* name;
        std::function<void (float)> set;
    };
    juce::MidiBuffer noMidi;
    const Road roads[] = {
        { "host", [&] (float v) { setParameterFromHost (rotarySwitch, v); } },
        { "organ", [&] (float v) { setParameterFromOrgan (rotarySwitch, v); } },
        { "listener", [&] (float v) { rotarySwitch.setValueNotifyingHost (v); } },
    };
    const float values[] = { 0.0f, 0.1f, 0.2499f, 0.25f, 0.2501f, 0.5f, 0.7499f, 0.75f, 0.7501f, 0.9f, 1.0f };
    const char* const names[] = { "Stop", "Slow", "Fast" };   // by the chain's speed

    for (const auto& road : roads)
    {
        for (const float value : values)
        {
            // From the other end each time, so that every value is a change.
            road.set (value < 0.5f ? 1.0f : 0.0f);
            processOneBlock (p, noMidi);
            road.set (value);
            processOneBlock (p, noMidi);

            const int expected = value < 0.25f ? 1 : value > 0.75f ? 2 : 0;
            const auto trace = juce::String (road.name) + " road, " + juce::String (value, 4);
            EXPECT_EQ (p.signalChain->rotarySpeed, expected) << trace;
            EXPECT_EQ (rotarySwitch.getCurrentValueAsText(), juce::String (names[expected])) << trace;
            EXPECT_EQ (rotarySwitch.getText (value, 100), juce::String (names[expected])) << trace;
            EXPECT_EQ (rotarySwitch.getValue(), expected == 1 ? 0.0f : expected == 2 ? 1.0f : 0.5f) << trace;
        }
    }

    // A controller: 31 of 127 is below a quarter, 32 above; 95 is below three quarters, 96 above.
    for (const int cc : { 0, 31, 32, 64, 95, 96, 127 })
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, cc < 64 ? 127 : 0), 0);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, cc), 1);
        processOneBlock (p, midi);
        processOneBlock (p, noMidi);

        const int expected = cc <= 31 ? 1 : cc >= 96 ? 2 : 0;
        EXPECT_EQ (p.signalChain->rotarySpeed, expected) << "controller value " << cc;
        EXPECT_EQ (rotarySwitch.getCurrentValueAsText(), juce::String (names[expected])) << "controller value " << cc;
    }
}
