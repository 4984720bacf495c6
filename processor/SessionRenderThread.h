#pragma once

#include <juce_core/juce_core.h>

class PluginProjectAudioProcessor;

/** The processor's own thread for rendering the loaded MIDI sequence to a WAV file. The
    processor owns it, can stop it early, and joins it when it is destroyed. */
class SessionRenderThread : public juce::Thread
{
public:
    explicit SessionRenderThread (PluginProjectAudioProcessor& owner);
    ~SessionRenderThread() override;

    /** Starts a render into the file; false when one is already running. */
    bool startRender (const juce::URL& target);

    void run() override;

private:
    PluginProjectAudioProcessor& processor;
    juce::URL pendingTarget;

    JUCE_DECLARE_NON_COPYABLE (SessionRenderThread)
};
