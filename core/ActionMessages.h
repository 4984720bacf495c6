#pragma once

/** The texts of the action messages that the processor, its parts and the editor send to
    the editor (and the editor to itself). Senders and receivers both name them from here,
    so a text cannot be spelt one way where it is sent and another where it is read.

    Every message reaches the editor on the message thread; the processor's own senders on
    other threads raise a flag in PendingActionMessages, which sends the text. */
namespace ActionMessages
{
    // A parameter moved: the prefix is followed by the parameter's index in decimal digits.
    constexpr const char* updateParameterPrefix = "UpdateParameter=";
    // The chord detector named the held chord: the prefix is followed by the name.
    constexpr const char* chordPrefix = "CHORD=";

    constexpr const char* updateUI = "UpdateUI";
    constexpr const char* updateCoverMask = "UpdateCoverMask";
    constexpr const char* refreshMidiMap = "RefreshMidiMap";
    constexpr const char* programChanged = "ProgramChanged";
    constexpr const char* closeDialog = "CloseDialog";
    constexpr const char* refreshDbPresetIcons = "RefreshDbPresetIcons";
    constexpr const char* auditionMidiFile = "AuditionMidiFile";
    constexpr const char* playExternalMidifile = "PlayExternalMidifile";
    constexpr const char* updateSequencer = "UpdateSequencer";
    constexpr const char* updateAudioPlayer = "UpdateAudioPlayer";
    constexpr const char* showNotifications = "ShowNotifications";
    constexpr const char* recoveryReport = "RecoveryReport";
    // Sent when a file dialog has closed; no part of the editor acts on it.
    constexpr const char* grabKeyboardFocus = "grabKeyboardFocus";
}
