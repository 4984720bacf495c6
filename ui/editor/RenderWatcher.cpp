#include "ui/editor/RenderWatcher.h"

#include "core/ActionMessages.h"

RenderWatcher::RenderWatcher (std::function<void()> renderEnded)
    : onRenderEnded (std::move (renderEnded))
{
}

RenderWatcher::~RenderWatcher()
{
    cancelPendingUpdate();
    stopListening();
}

void RenderWatcher::expectRender (juce::ActionBroadcaster& renderMessages)
{
    stopListening();
    source = &renderMessages;
    source->addActionListener (this);
    waiting = true;
}

void RenderWatcher::stopListening()
{
    if (source != nullptr)
        source->removeActionListener (this);
    source = nullptr;
}

void RenderWatcher::actionListenerCallback (const juce::String& message)
{
    // The broadcaster posted the same message to the editor at the same moment; an
    // update triggered now is delivered after it.
    if (waiting && message == ActionMessages::closeDialog)
        triggerAsyncUpdate();
}

void RenderWatcher::handleAsyncUpdate()
{
    if (! waiting)
        return;
    waiting = false;
    stopListening();
    if (onRenderEnded)
        onRenderEnded();
}
