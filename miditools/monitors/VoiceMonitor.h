#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "miditools/monitors/VoiceMonitorShown.h"

#include <functional>

/** The display of the recorder and MIDI file player: a piano-roll overview of the
    sequence loaded for playback, the playing position as a vertical line, a click to
    jump to a position, and a ".mid" file dropped on it to load.

    The owner sets the colours and the three callbacks; everything runs on the message
    thread. */
class VoiceMonitor : public juce::Component,
                     private juce::Timer,
                     public juce::FileDragAndDropTarget
{
public:
    VoiceMonitor();
    ~VoiceMonitor() override;

    //==============================================================================
    /** The playing position, 0..1; asked every 33 ms while it moves on a shown sequence. */
    std::function<float()> positionCallback;
    /** Jumps to a position 0..1; called for a click while a sequence is shown. */
    std::function<void (float)> seekCallback;
    /** Loads a dropped MIDI file, given its full path. */
    std::function<void (const juce::String&)> fileCallback;

    // The colours, in the order the owner sets them.
    /** Fills the component while there is no overview image. */
    juce::Colour backgroundColour { 0x80405060 };
    /** Set by the owner along with the others; nothing is drawn in it. */
    juce::Colour secondaryColour { 0xFF404040 };
    /** The playing position line. */
    juce::Colour positionLineColour { 0x80607080 };
    /** The first fill of the overview image. */
    juce::Colour imageBackgroundColour { 0xFF405060 };
    /** Hue, saturation and alpha of the note bars; brightness follows velocity. */
    juce::Colour noteColour { 0xFFB6D4D0 };

    //==============================================================================
    /** Draws the overview of a sequence (all tracks merged) at the component's
        current size and repaints. A file without tracks only repaints. */
    void showSequence (const juce::MidiFile& file);
    void showSequence (const MidiFileContent& content);

    /** Back to empty: no overview, no position line, position 0. */
    void clearSequence();

    /** Whether the overview is shown with the position line and clicks seek; the
        owner sets it once a sequence has been drawn. */
    void setShowingSequence (bool shouldShow);
    bool isShowingSequence() const noexcept { return showingSequence; }

    /** Remembers what is shown in this record from now on, and shows what it holds (the
        overview is drawn once the monitor has its size). The record must outlive the
        monitor. */
    void keepShownIn (VoiceMonitorShown& record);

    float getPosition() const noexcept { return position; }
    const juce::Image& getOverviewImage() const noexcept { return overviewImage; }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** Takes the position from the callback and repaints; runs every 33 ms while a
        shown sequence plays, now and then while it stands, not at all without one. */
    void timerCallback() override;

    /** True while the timer follows the player's position; for tests. */
    bool isFollowingPosition() const noexcept { return isTimerRunning(); }

private:
    static constexpr int movingIntervalMs = 33, idleIntervalMs = 250;
    void drawOverview (const SequenceOverview& sequence);
    void followPosition();

    juce::Image overviewImage;
    VoiceMonitorShown* shown = nullptr;
    bool overviewPending = false;   // a kept sequence waits for the monitor's size
    bool showingSequence = false;
    float position = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceMonitor)
};
