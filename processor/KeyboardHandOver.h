#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** The on-screen keyboard's part of the processor: whether its window is open and how it
    shows the manuals, and the two hand-overs between the editor and the audio thread,
    the events played on the window (to the next block) and the notes to light on it
    (to the display refresh).

    Both buffers have their room reserved here and are guarded by one spin lock. The
    audio (or render) thread only tries the lock and never grows a buffer: events played
    on the window that meet the lock taken wait for the next block, and lights that meet
    it taken or that find no room are left out and counted. The editor's side takes the
    lock only for a short copy.
*/
class KeyboardHandOver
{
public:
    KeyboardHandOver();

    /** Bytes reserved for each buffer; the audio thread never fills the light buffer further. */
    static constexpr int playedRoom = 4096;
    static constexpr int shownRoom = 4096;

    /** Set by the editor while the window is open; the processor hands over only then. */
    std::atomic<bool> windowOpen { false };
    /** Set by the editor while the window shows three octaves in place of both manuals;
        kept for the next editor. */
    std::atomic<bool> windowSmall { false };

    //==============================================================================
    // Message thread

    /** An event played on the window, for the next block. */
    void play (const juce::MidiMessage& message);

    /** The lights handed over since the last call, oldest first; valid until the next call. */
    const juce::MidiBuffer& takeShownEvents();

    //==============================================================================
    // Audio or render thread: nothing here waits or allocates.

    /** Adds the events played on the window to a block's MIDI at sample 0 and forgets
        them; while the editor holds the lock they stay for the next block. */
    void takePlayedEvents (juce::MidiBuffer& blockMidi) noexcept;

    /** Lights (or darkens) a note of a manual (1 upper, 2 lower, 3 pedal) on the window. */
    void showNote (bool noteOn, int manual, int note) noexcept;

    /** Darkens every key: an all-notes-off on every channel. */
    void showAllNotesOff() noexcept;

    /** Lights left out since construction, because the lock was taken or the room full. */
    int getDroppedShownEvents() const noexcept { return droppedShown.load(); }

    /** Events played on the window left out since construction because they are too
        large for a block's buffer (see core/MidiEventSize.h). */
    int getDroppedPlayedEvents() const noexcept { return droppedPlayed.load(); }

private:
    void show (const juce::uint8* bytes, int numBytes, bool locked) noexcept;

    juce::SpinLock lock;
    juce::MidiBuffer played;
    juce::MidiBuffer shown;
    /** The message thread's copy of the lights, read after the lock is let go. */
    juce::MidiBuffer shownTaken;
    std::atomic<int> droppedShown { 0 };
    std::atomic<int> droppedPlayed { 0 };

    JUCE_DECLARE_NON_COPYABLE (KeyboardHandOver)
};
