#include "processor/PendingActionMessages.h"

PendingActionMessages::PendingActionMessages (juce::ActionBroadcaster& target) : broadcaster (target) {}

PendingActionMessages::~PendingActionMessages()
{
    cancelPendingUpdate();
}

const char* PendingActionMessages::textOf (Message message) noexcept
{
    switch (message)
    {
        case Message::programChanged:       return "ProgramChanged";
        case Message::refreshMidiMap:       return "RefreshMidiMap";
        case Message::closeDialog:          return "CloseDialog";
        case Message::refreshDbPresetIcons: return "RefreshDbPresetIcons";
        case Message::updateSequencer:      return "UpdateSequencer";
        case Message::playExternalMidifile: return "PlayExternalMidifile";
        case Message::updateAudioPlayer:    return "UpdateAudioPlayer";
        case Message::showNotifications:    return "ShowNotifications";
        case Message::updateUI:             return "UpdateUI";
        case Message::numMessages:          break;
    }
    return "";
}

void PendingActionMessages::postParameterUpdate (int parameterIndex) noexcept
{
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
    for (int i = 0; i < numControls; ++i)
        if (parameterFlags[(size_t) i].exchange (false))
            broadcaster.sendActionMessage ("UpdateParameter=" + juce::String (i));

    for (size_t i = 0; i < messageFlags.size(); ++i)
        if (messageFlags[i].exchange (false))
            broadcaster.sendActionMessage (textOf ((Message) i));
}

void PendingActionMessages::deliverNow()
{
    handleUpdateNowIfNeeded();
}
