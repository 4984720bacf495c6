#pragma once

#include "core/ControlTable.h"
#include "processor/PluginProcessor.h"
#include "processor/ProgramBank.h"
#include "processor/QvoMidiMapManager.h"
#include "processor/SettingsLocation.h"
#include "support/MessagePump.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>

/** A clean settings folder for each test, and small helpers around the processor. */
struct CleanSettingsFolder
{
    CleanSettingsFolder() { folder().deleteRecursively(); }
    ~CleanSettingsFolder() { folder().deleteRecursively(); }

    static juce::File folder() { return juce::File (SettingsLocation::settingsFolderPath()); }
    static juce::File globals() { return folder().getChildFile ("ZW6-II.globals"); }
};

struct ActionMessageCollector : juce::ActionListener
{
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }
    juce::StringArray messages;
};

inline juce::AudioProcessorParameter& parameterOf (PluginProjectAudioProcessor& p, const char* id)
{
    return *p.getParameters()[findControlIndex (id)];
}

/** The state a host would save of the processor now. */
inline juce::MemoryBlock stateOf (PluginProjectAudioProcessor& p)
{
    juce::MemoryBlock state;
    p.getStateInformation (state);
    return state;
}

/** Gives the processor a state back, as a host does when it opens a project. */
inline void restore (PluginProjectAudioProcessor& p, const juce::MemoryBlock& state)
{
    p.setStateInformation (state.getData(), (int) state.getSize());
}

inline void runMessageLoop (int milliseconds = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** A TCP port on 127.0.0.1 that nothing listens on at the moment of asking. */
inline int freePort()
{
    juce::StreamingSocket probe;
    probe.createListener (0, "127.0.0.1");
    return probe.getBoundPort();
}

/** Every report of the files read at start-up, one per line. */
inline juce::String allReports (PluginProjectAudioProcessor& p)
{
    return p.settingsProblem + "\n" + p.midiMapManager->lastLoadProblem + "\n"
         + p.programManager->getFileReports().joinIntoString ("\n");
}

/** The processor still plays: a note gives finite, audible output. */
inline bool plays (PluginProjectAudioProcessor& p)
{
    p.prepareToPlay (44100.0, 512);
    float peak = 0.0f;
    for (int block = 0; block < 20; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        p.processBlock (buffer, midi);
        for (int i = 0; i < 512; ++i)
        {
            if (! std::isfinite (buffer.getSample (0, i)))
                return false;
            peak = std::max (peak, std::abs (buffer.getSample (0, i)));
        }
    }
    p.releaseResources();
    return peak > 0.01f;
}
