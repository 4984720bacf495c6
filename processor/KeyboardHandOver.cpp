#include "processor/KeyboardHandOver.h"

#include "processor/MidiBufferRoom.h"
#include "core/MidiEventSize.h"

KeyboardHandOver::KeyboardHandOver()
{
    // Reserved now, so that the audio thread never grows these buffers itself.
    played.ensureSize ((size_t) playedRoom);
    shown.ensureSize ((size_t) shownRoom);
    shownTaken.ensureSize ((size_t) shownRoom);
}

void KeyboardHandOver::play (const juce::MidiMessage& message)
{
    // One too large for the buffer to walk past would make the next one added never end
    // (see core/MidiEventSize.h).
    if (message.getRawDataSize() > largestMidiEventBytes)
    {
        ++droppedPlayed;
        return;
    }

    // The audio thread only tries this lock and takes the event at its next block.
    const juce::SpinLock::ScopedLockType held (lock);
    played.addEvent (message, 0);
}

const juce::MidiBuffer& KeyboardHandOver::takeShownEvents()
{
    shownTaken.clear();
    {
        const juce::SpinLock::ScopedLockType held (lock);
        shownTaken.addEvents (shown, 0, -1, 0);
        shown.clear();
    }
    return shownTaken;
}

void KeyboardHandOver::takePlayedEvents (juce::MidiBuffer& blockMidi) noexcept
{
    const juce::SpinLock::ScopedTryLockType held (lock);
    if (! held.isLocked() || played.isEmpty())
        return;

    for (const auto metadata : played)
        blockMidi.addEvent (metadata.data, metadata.numBytes, 0);
    played.clear();
}

void KeyboardHandOver::showNote (bool noteOn, int manual, int note) noexcept
{
    const juce::uint8 bytes[] = { (juce::uint8) ((noteOn ? 0x90 : 0x80) + juce::jlimit (0, 15, manual - 1)),
                                  (juce::uint8) (note & 0x7f),
                                  (juce::uint8) (noteOn ? 127 : 0) };
    const juce::SpinLock::ScopedTryLockType held (lock);
    show (bytes, 3, held.isLocked());
}

void KeyboardHandOver::showAllNotesOff() noexcept
{
    const juce::SpinLock::ScopedTryLockType held (lock);
    for (int channel = 1; channel <= 16; ++channel)
    {
        const juce::uint8 bytes[] = { (juce::uint8) (0xb0 + channel - 1), 123, 0 };
        show (bytes, 3, held.isLocked());
    }
}

void KeyboardHandOver::show (const juce::uint8* bytes, int numBytes, bool locked) noexcept
{
    // While the display empties the buffer the light is lost, and counted; so is one
    // that finds the room full.
    if (! locked || ! addEventWithinRoom (shown, shownRoom, bytes, numBytes, 0))
        ++droppedShown;
}
