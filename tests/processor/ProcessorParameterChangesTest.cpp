/*
 * Tests of how parameter changes travel through the processor: the coupled rotary speed switch and
 * brake, editor notifications sent as action messages of the form "UpdateParameter=<control
 * index>", controller messages for mapped parameters, the peak follower's fall, and the path a
 * host's own changes take through setParameterFromHost. Each processor test starts from an empty
 * settings folder. Tests that register an action listener or parameter listeners remove them again
 * before the processor is destroyed, so no listener is left pointing at a destroyed local.
 */
#include "ProcessorSupport.h"
#include "processor/HostParameters.h"
#include "processor/QvoMidiMapManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

TEST (ProcessorParameterChanges, RotarySwitchAndBrakeStayConsistent)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    ActionMessageCollector collector;
    p.addActionListener (&collector);
    auto& speed = parameterOf (p, "sld_RotarySwitch");
    auto& brake = parameterOf (p, "btn_RotaryBrake");

    // Speed 0.5 is the switch's middle position, and it puts the brake on. The editor hears about
    // the speed change; draining the message queue afterwards makes sure no late brake message
    // slips past the check below.
    speed.setValueNotifyingHost (0.5f);
    EXPECT_EQ (brake.getValue(), 1.0f);
    EXPECT_TRUE (MessagePump::until ([&] { return collector.messages.contains ("UpdateParameter=55"); }));
    MessagePump::drain();
    EXPECT_FALSE (collector.messages.contains ("UpdateParameter=56")) << "the brake is set without notification";

    // Any speed away from the middle releases the brake again.
    speed.setValueNotifyingHost (0.9f);
    EXPECT_EQ (brake.getValue(), 0.0f);

    // Engaging the brake moves the switch to the middle; releasing it restores the end the switch
    // last stood nearer. The speed was 0.9, so the switch goes back to 1.0, not to 0.9.
    brake.setValueNotifyingHost (1.0f);
    EXPECT_EQ (speed.getValue(), 0.5f);
    brake.setValueNotifyingHost (0.0f);
    EXPECT_EQ (speed.getValue(), 1.0f) << "back to fast, the last end position";

    // Likewise a speed of 0.1 counts as the slow end, so a brake on/off cycle leaves the switch at
    // 0.0.
    speed.setValueNotifyingHost (0.1f);
    brake.setValueNotifyingHost (1.0f);
    brake.setValueNotifyingHost (0.0f);
    EXPECT_EQ (speed.getValue(), 0.0f) << "back to slow";
    p.removeActionListener (&collector);
}

TEST (ProcessorParameterChanges, ParameterUpdatesReachTheEditorFromAnyThread)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    ActionMessageCollector collector;
    p.addActionListener (&collector);

    // The change is made on a thread that is not the message thread, and the editor message must
    // still arrive. MessagePump::until runs the message loop until the condition holds.
    std::thread audio ([&p] { parameterOf (p, "sld_Reverb").setValueNotifyingHost (0.3f); });
    audio.join();
    EXPECT_TRUE (MessagePump::until ([&] { return collector.messages.contains ("UpdateParameter=7"); }));
    p.removeActionListener (&collector);
}

TEST (ProcessorParameterChanges, MappedParametersGoOutAsControllers)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    p.prepareToPlay (44100.0, 64);

    struct Case { int cc, channel, min, max; float value; juce::uint8 status, controller, data; bool sent; };
    // Each row gives the map entry (cc, channel, midiMin, midiMax), the parameter value to send,
    // and the expected status, controller and data bytes. Value 0.5 over 0..127 gives 63 (0x3F),
    // so the scaling rounds down. Channel 3 gives status 0xB2, while channels 0 and -4 both fall
    // back to 0xB0. A reversed range of 100..20 sends 20 for a value of 1.0. A cc of 0 or below
    // sends nothing.
    const Case cases[] = {
        { 7, 0, 0, 127, 0.5f, 0xB0, 7, 0x3F, true },
        { 7, 3, 0, 127, 1.0f, 0xB2, 7, 127, true },
        { 7, 0, 100, 20, 1.0f, 0xB0, 7, 20, true },
        { 7, -4, 0, 127, 0.0f, 0xB0, 7, 0, true },
        { 0, 0, 0, 127, 0.5f, 0, 0, 0, false },
        { -1, 0, 0, 127, 0.5f, 0, 0, 0, false },
    };

    // All four fields of this one entry are overwritten in each case, so nothing carries over
    // between rows. The sendParameterAsCC call below relies on controlInfoTable[0] being this same
    // sld_Volume control.
    auto& entry = *p.midiMapManager->entries[p.midiMapManager->findEntryIndex ("sld_Volume")];
    for (auto& c : cases)
    {
        entry.cc = c.cc;
        entry.channel = c.channel;
        entry.midiMin = c.min;
        entry.midiMax = c.max;
        p.sendParameterAsCC (controlInfoTable[0], c.value);

        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        // The queued controller message comes out of the next processBlock. The note-on placed in
        // the buffer checks that incoming MIDI does not come back out.
        p.processBlock (buffer, midi);

        if (! c.sent)
        {
            EXPECT_TRUE (midi.isEmpty()) << "cc " << c.cc << ": nothing sent, and input is not passed through";
            continue;
        }
        ASSERT_EQ (midi.getNumEvents(), 1) << "cc " << c.cc;
        const auto message = (*midi.begin()).getMessage();
        EXPECT_EQ (message.getRawData()[0], c.status);
        EXPECT_EQ (message.getRawData()[1], c.controller);
        EXPECT_EQ (message.getRawData()[2], c.data);
    }
}

TEST (ProcessorBlocks, MetersFallToOnePercentInOneSecond)
{
    // Prepared at 44100 Hz, a peak of 1.0 followed by one second of silence falls to about 0.01.
    // An input above the current level is taken at once, so 0.5 comes straight back.
    PeakFollower follower;
    follower.prepare (44100.0f);
    follower.process (1.0f);
    float level = 0.0f;
    for (int i = 0; i < 44100; ++i)
        level = follower.process (0.0f);
    EXPECT_NEAR (level, 0.01f, 0.0005f);
    EXPECT_EQ (follower.process (0.5f), 0.5f);
}

TEST (ProcessorParameterChanges, AHostsOwnChangeReachesTheOrganAndTheEditorWithoutTheListenerLock)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    ActionMessageCollector collector;
    p.addActionListener (&collector);

    // What a listener of the parameters hears: the host's own changes are not told back.
    struct Heard final : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { ++count; }
        void parameterGestureChanged (int, bool) override {}
        std::atomic<int> count { 0 };
    } heard;
    for (auto* parameter : p.getParameters())
        parameter->addListener (&heard);

    auto& middle = parameterOf (p, "sld_MidFreq");
    auto& speed = parameterOf (p, "sld_RotarySwitch");
    auto& brake = parameterOf (p, "btn_RotaryBrake");
    // Puts the switch at its fast end, so the brake release below returns to 1.0. The count is
    // reset afterwards because this change itself was heard.
    speed.setValueNotifyingHost (1.0f);
    heard.count = 0;

    // The wrappers' road, from a host's audio thread: the middle frequency, and the brake,
    // which moves the speed switch on the same road.
    std::thread audio ([&]
    {
        // setParameterFromHost returns true for the processor's own parameters.
        EXPECT_TRUE (setParameterFromHost (middle, 0.5f));
        EXPECT_TRUE (setParameterFromHost (brake, 1.0f));
    });
    audio.join();

    EXPECT_FLOAT_EQ (middle.getValue(), 0.5f);
    // The expected frequencies at 0.5 (1350 Hz) and at 1.0 (8000 Hz) both fit 400 + 7600 × v³.
    EXPECT_NEAR (p.getEqualizerMiddleFrequency(), 7600.0f * 0.125f + 400.0f, 0.5f) << "the organ plays the new value";
    EXPECT_EQ (brake.getValue(), 1.0f);
    EXPECT_EQ (speed.getValue(), 0.5f) << "the switch follows the brake";
    // The editor is told about all three changes, including the switch that the brake moved.
    for (const char* id : { "sld_MidFreq", "btn_RotaryBrake", "sld_RotarySwitch" })
    {
        const auto message = "UpdateParameter=" + juce::String (findControlIndex (id));
        EXPECT_TRUE (MessagePump::until ([&] { return collector.messages.contains (message); })) << id;
    }
    EXPECT_EQ (heard.count.load(), 0);

    // Releasing the brake brings the switch back to fast, its last end position.
    setParameterFromHost (brake, 0.0f);
    EXPECT_EQ (speed.getValue(), 1.0f);

    // Values that are not numbers are refused, one past an end is that end.
    setParameterFromHost (middle, std::numeric_limits<float>::quiet_NaN());
    setParameterFromHost (middle, std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ (middle.getValue(), 0.5f);
    setParameterFromHost (middle, 1.0e30f);
    EXPECT_FLOAT_EQ (middle.getValue(), 1.0f);
    EXPECT_NEAR (p.getEqualizerMiddleFrequency(), 8000.0f, 0.5f);

    // A parameter of the wrapper's own (its bypass) is left to the wrapper.
    juce::AudioParameterBool bypass ("byps", "Bypass", false);
    EXPECT_FALSE (setParameterFromHost (bypass, 1.0f));
    EXPECT_FALSE (bypass.get());

    for (auto* parameter : p.getParameters())
        parameter->removeListener (&heard);
    p.removeActionListener (&collector);
}
