#include "miditools/takes/SessionTake.h"
#include "miditools/player/MidiFilePlayer.h"
#include "miditools/takes/MidiSessionRecorder.h"
#include "miditools/takes/TakeContent.h"

namespace
{
    /** Moves the recorded events so that the first one is at tick 0, the tempo and time
        signature staying there: the take plays from its first note. */
    void startAtFirstEvent (juce::MidiMessageSequence& take)
    {
        if (take.getNumEvents() <= 2)
            return;

        const double first = take.getEventTime (2);
        for (int i = 2; i < take.getNumEvents(); ++i)
        {
            auto& message = take.getEventPointer (i)->message;
            message.setTimeStamp (message.getTimeStamp() - first);
        }
    }
}

SessionTake::SessionTake (MidiSessionRecorder& r, MidiFilePlayer& p) : recorder (r), player (p)
{
}

bool SessionTake::playerHoldsTake() const noexcept
{
    return player.isLoaded() && player.getSequenceNumber() == takenSequence;
}

bool SessionTake::take()
{
    // One copy under the recorder's lock: a host preparing on its own thread may begin a
    // new take at any moment, and a look at the take before copying it would not tell
    // what the copy holds.
    // Recording stops first, so that the copy holds the whole take; it goes on when
    // there was nothing to take.
    const bool wasRecording = recorder.recording.exchange (false);
    MidiSessionRecorder::Take copy;
    if (! recorder.copyTake (copy))
    {
        if (wasRecording)
            recorder.recording = true;
        return false;
    }

    startAtFirstEvent (copy.sequence);

    // The player's copy is also what the overview draws and what a save writes.
    if (! player.setSequence (TakeContent::of (copy.sequence)))
        return false;

    takenSequence = player.getSequenceNumber();
    taken = copy.identity;
    return true;
}

bool SessionTake::update()
{
    const auto latest = recorder.getTakeIdentity();

    if (playerHoldsTake())
    {
        if (latest == taken)
            return false;

        // The recording went on, or another one began and holds something: the copy
        // follows it, whether or not the recorder is still on.
        return take();
    }

    if (player.isLoaded())
    {
        // A MIDI file loaded in the take's place stays until the recorder records
        // something after it: what the recorder held when the file was first seen here
        // is older than the file.
        if (player.getSequenceNumber() != fileSequence)
        {
            fileSequence = player.getSequenceNumber();
            takeBeforeFile = latest;
        }
        if (latest == takeBeforeFile)
            return false;
    }

    return take();
}

bool SessionTake::writeMidiFile (const juce::File& file) const
{
    if (! playerHoldsTake() || ! MidiSessionRecorder::writeMidiFile (player.getContent(), file))
        return false;

    // Written, the take is no longer work that quitting could lose.
    recorder.markWritten (taken);
    return true;
}

bool SessionTake::dropTake()
{
    if (! playerHoldsTake())
        return false;

    player.unload();
    return true;
}
