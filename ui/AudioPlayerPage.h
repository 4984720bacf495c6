#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/EditorPageContext.h"
#include "ui/editor/ControlDispatch.h"

class PluginProjectAudioProcessor;
class PluginUI;

/** The audio player page: the processor's player laid into the page, its transport,
    solo and volume controls, the song list and the command that loads files into the
    playlist. The player and its playlist are the processor's; nothing of them is kept
    here. Message thread only. */
class AudioPlayerPage
{
public:
    AudioPlayerPage (PluginProjectAudioProcessor& processor, EditorPageContext context);

    /** Lays the player into the page of a newly built surface, behind the page's buttons,
        and finds the main page's player button. */
    void place (PluginUI& surface);

    /** Carries out an audio player action of the control events. */
    void handle (const ControlDispatch::Decision& decision, double value);

    /** The page follows the player ("UpdateAudioPlayer"): play buttons, song list and the
        main page's play button beside the player's button; a loaded file found to decode
        to garbage is told once. */
    void show();
    /** The play and solo switches follow the player (part of the whole surface's update). */
    void showSwitches();
    /** The display refresh: the main page's player button brightens with the player's
        level while it plays. */
    void showLevel();

    /** Opens the file dialog and puts the chosen files into the playlist. */
    void loadFiles();

private:
    /** Tells the user that the loaded file decodes to garbage, once; while the dialog
        shows another message, it waits until that one is closed. */
    void tellIfUndecodable();

    struct WaitForDialog : juce::Timer
    {
        explicit WaitForDialog (AudioPlayerPage& p) : page (p) {}
        void timerCallback() override { stopTimer(); page.tellIfUndecodable(); }
        AudioPlayerPage& page;
    };

    PluginProjectAudioProcessor& processor;
    EditorPageContext context;
    juce::Component::SafePointer<juce::Component> playerButton;
    WaitForDialog waitForDialog { *this };

    JUCE_DECLARE_NON_COPYABLE (AudioPlayerPage)
};
