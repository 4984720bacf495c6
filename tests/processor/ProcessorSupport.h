#pragma once

#include "core/ControlTable.h"
#include "processor/PluginProcessor.h"
#include "processor/SettingsLocation.h"

#include <juce_events/juce_events.h>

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
