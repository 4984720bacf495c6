#pragma once

#include "core/ControlTable.h"
#include "core/RealtimeAsyncUpdater.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>

/** Carries action messages from any thread (the audio thread included) to the editor
    without allocating on the sending thread: the sender raises a flag, and the message
    thread turns the raised flags into the action-message texts.

    "UpdateParameter=" + index is kept as one flag per parameter, so a parameter that moves
    many times between two message-thread turns is announced once.
*/
class PendingActionMessages : private RealtimeAsyncUpdater
{
public:
    /** The fixed texts that may be posted from any thread. */
    enum class Message
    {
        programChanged,
        refreshMidiMap,
        closeDialog,
        refreshDbPresetIcons,
        updateSequencer,
        playExternalMidifile,
        updateAudioPlayer,
        showNotifications,
        updateUI,
        numMessages
    };

    explicit PendingActionMessages (juce::ActionBroadcaster& target);
    ~PendingActionMessages() override;

    void postParameterUpdate (int parameterIndex) noexcept;
    void post (Message message) noexcept;

    /** Sends whatever is pending now; on the message thread only. */
    void deliverNow();

    static const char* textOf (Message message) noexcept;

private:
    void handleAsyncUpdate() override;

    juce::ActionBroadcaster& broadcaster;
    std::array<std::atomic<bool>, numControls> parameterFlags {};
    std::array<std::atomic<bool>, (size_t) Message::numMessages> messageFlags {};

    JUCE_DECLARE_NON_COPYABLE (PendingActionMessages)
};
