#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/EditorPageContext.h"
#include "ui/editor/ControlDispatch.h"
#include "ui/editor/RenderWatcher.h"

#include <functional>

class PluginProjectAudioProcessor;
class VoiceMonitor;

/** The session recorder's audition page: the recorded session handed to the MIDI file
    player and shown in the voice monitor, its transport, the MIDI file loaded instead,
    and the commands that save the session as a MIDI file or render it to a WAV file.
    What the page shows, plays, saves and renders is one take, the recorder's latest
    (the processor's SessionTake keeps the player's copy of it in step), or the MIDI file
    loaded instead. The recorder and the player are the processor's; the render is
    watched here until it ends. Message thread only. */
class SessionRecorderPage
{
public:
    /** The voice monitor is the editor's, asked for when used (it may be null). */
    SessionRecorderPage (PluginProjectAudioProcessor& processor, std::function<VoiceMonitor*()> voiceMonitor,
                         EditorPageContext context);
    /** The page goes with its editor: a recording it paused for its audition goes on. */
    ~SessionRecorderPage();

    /** Carries out an audition action of the control events. */
    void handle (const ControlDispatch::Decision& decision, double value);

    /** Stops recording, plays the recorded session and shows the audition page
        ("AuditionMidiFile"); with the recorder off, the take it ended with shows
        without playing. */
    void audition();
    /** Stops recording and puts the recorded session into the MIDI file player (and its
        picture into the voice monitor) without playing it; false when nothing has been
        recorded. */
    bool takeRecordingIntoPlayer();
    /** Plays what the player loaded, with the loaded file's picture ("PlayExternalMidifile"). */
    void playLoadedFile();
    /** The play button follows the player ("UpdateSequencer" and the whole surface's update). */
    void showPlayer();
    /** The recorder was switched on or off: a new take replaces the old one here too
        (the page shows no take until the new one holds something); switched off, the
        take ends and stays. Switched on without a new take (the take before could not
        be set aside, and the recording goes on with it), the page keeps it. */
    void recorderSwitched (bool newTakeBegan = true);

    // The file commands: each opens a file dialog and acts on the chosen file. Saving and
    // rendering take the recorded session when the player holds nothing.
    void loadMidiFile();
    void saveMidiFile();
    void renderWavFile();

private:
    /** The player's copy of the take in step with the recording, and the overview with it. */
    void bringTakeUpToDate();
    void showTakenSequence();
    /** Says on the page when the recorder is on but does not record while the page
        plays its take. */
    void showWhetherRecording();
    bool sessionReadyForFileCommand();
    void showRenderResult();

    PluginProjectAudioProcessor& processor;
    std::function<VoiceMonitor*()> voiceMonitor;
    EditorPageContext context;
    RenderWatcher renderWatcher { [this] { showRenderResult(); } };

    JUCE_DECLARE_NON_COPYABLE (SessionRecorderPage)
};
