/*
 * Turns requests made on any thread into action messages sent by the async updater's callback.
 * post and postParameterUpdate set an atomic flag and trigger an update. handleAsyncUpdate clears
 * each flag as it sends that flag's message, so repeated posts before delivery become one message.
 * deliverNow runs a pending update at once instead of waiting.
 */
#include "processor/PendingActionMessages.h"

#include "core/ActionMessages.h"

PendingActionMessages::PendingActionMessages (juce::ActionBroadcaster& target) : broadcaster (target) {}

PendingActionMessages::~PendingActionMessages()
{
    // Cancelled so that no pending callback reaches the broadcaster after this object is gone.
    cancelPendingUpdate();
}

const char* PendingActionMessages::textOf (Message message) noexcept
{
    switch (message)
    {
        case Message::programChanged:       return ActionMessages::programChanged;
        case Message::refreshMidiMap:       return ActionMessages::refreshMidiMap;
        case Message::closeDialog:          return ActionMessages::closeDialog;
        case Message::refreshDbPresetIcons: return ActionMessages::refreshDbPresetIcons;
        case Message::updateSequencer:      return ActionMessages::updateSequencer;
        case Message::playExternalMidifile: return ActionMessages::playExternalMidifile;
        case Message::updateAudioPlayer:    return ActionMessages::updateAudioPlayer;
        case Message::showNotifications:    return ActionMessages::showNotifications;
        case Message::updateUI:             return ActionMessages::updateUI;
        case Message::numMessages:          break;
    }
    // numMessages names no message, so it gives an empty text.
    return "";
}

void PendingActionMessages::postParameterUpdate (int parameterIndex) noexcept
{
    // Indices outside 0..numControls-1 are dropped without a message.
    if (! juce::isPositiveAndBelow (parameterIndex, numControls))
        return;
    parameterFlags[(size_t) parameterIndex].store (true);
    triggerAsyncUpdate();
}

void PendingActionMessages::post (Message message) noexcept
{
    messageFlags[(size_t) message].store (true);
    triggerAsyncUpdate();
}

void PendingActionMessages::handleAsyncUpdate()
{
    // Each flag is cleared before its message is sent, so a post made while messages go out
    // triggers another update and is not lost. Parameter updates are sent first, then the named
    // messages in enum order.
    for (int i = 0; i < numControls; ++i)
        if (parameterFlags[(size_t) i].exchange (false))
            broadcaster.sendActionMessage (ActionMessages::updateParameterPrefix + juce::String (i));

    for (size_t i = 0; i < messageFlags.size(); ++i)
        if (messageFlags[i].exchange (false))
            broadcaster.sendActionMessage (textOf ((Message) i));
}

void PendingActionMessages::deliverNow()
{
    handleUpdateNowIfNeeded();
}
