#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** Waits for the end of an offline render that the editor started. The render says it
    has ended by posting "CloseDialog" (which also closes the busy dialog); the watcher
    listens for it only while a render is awaited, and calls back once the editor has
    handled that message, so that what the callback shows is not closed by it. */
class RenderWatcher : private juce::ActionListener,
                      private juce::AsyncUpdater
{
public:
    explicit RenderWatcher (std::function<void()> renderEnded);
    ~RenderWatcher() override;

    /** A render was started: the next "CloseDialog" of that broadcaster ends it. */
    void expectRender (juce::ActionBroadcaster& renderMessages);
    bool isWaiting() const noexcept { return waiting; }

private:
    void actionListenerCallback (const juce::String& message) override;
    void handleAsyncUpdate() override;

    void stopListening();

    juce::ActionBroadcaster* source = nullptr;
    std::function<void()> onRenderEnded;
    bool waiting = false;

    JUCE_DECLARE_NON_COPYABLE (RenderWatcher)
};
