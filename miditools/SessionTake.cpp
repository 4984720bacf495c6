#include "miditools/SessionTake.h"
#include "miditools/MidiFilePlayer.h"
#include "miditools/MidiSessionRecorder.h"

SessionTake::SessionTake (MidiSessionRecorder& r, MidiFilePlayer& p) : recorder (r), player (p)
{
}

bool SessionTake::playerHoldsTake() const noexcept
{
    return player.isLoaded() && player.getSequenceNumber() == takenSequence;
}

bool SessionTake::take()
{
    if (recorder.isEmpty())
        return false;

    recorder.recording = false;
    recorder.rebaseToFirstEvent();
    juce::MidiMessageSequence sequence (recorder.getSequence());
    sequence.updateMatchedPairs();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (MidiSessionRecorder::ticksPerQuarterNote);
    file.addTrack (sequence);

    if (! player.setSequence (file))
        return false;

    takenFile = file;
    takenSequence = player.getSequenceNumber();
    takenTake = recorder.getTakeNumber();
    takenEvents = recorder.getNumEvents();
    return true;
}

bool SessionTake::update()
{
    if (playerHoldsTake())
    {
        if (recorder.getTakeNumber() == takenTake && recorder.getNumEvents() == takenEvents)
            return false;

        // The recording went on, or another one began and holds something: the copy
        // follows it, whether or not the recorder is still on.
        return take();
    }

    // A loaded MIDI file stays; an empty player takes what was recorded.
    return ! player.isLoaded() && take();
}

bool SessionTake::writeMidiFile (const juce::File& file) const
{
    return playerHoldsTake() && MidiSessionRecorder::writeMidiFile (takenFile, file);
}

bool SessionTake::dropTake()
{
    if (! playerHoldsTake())
        return false;

    player.unload();
    takenFile = {};
    return true;
}
