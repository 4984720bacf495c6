#pragma once

#include "miditools/takes/MidiSessionRecorder.h"

#include <juce_audio_basics/juce_audio_basics.h>

class MidiFilePlayer;

/** The one recorded take that the recorder's page shows, plays, saves and renders. The
    session recorder records it; the MIDI file player holds a copy of it (TakeContent) to
    play and to render (unless a MIDI file was loaded into the player since), the
    overview draws that copy and a save writes it. This keeps the copy in step with the
    recording: once the recorder has recorded more, or recorded something in a new take,
    the copy is taken again, also in place of a MIDI file loaded before; a new take the
    user starts drops the old copy at once (dropTake). Switching the recorder off ends a
    take and keeps it. Message thread. */
class SessionTake
{
public:
    SessionTake (MidiSessionRecorder& recorder, MidiFilePlayer& player);

    /** Takes the recorder's take into the player now, stopping the recording so that the
        copy holds the whole take: false, with the player and the recording left as they
        are, while the recorder holds nothing. The copy is made in one step under the
        recorder's lock, whatever a host's thread does to the recorder meanwhile. */
    bool take();

    /** Brings the player's copy in step with the recording (see the class); a MIDI file
        the player holds stays until the recorder records something after it was loaded
        (as first seen here), and the copy stays while a new take holds nothing yet. True
        when the take was copied anew. */
    bool update();

    /** A new take was started by the user: the player drops the copy of the old one.
        True when it held one. */
    bool dropTake();

    /** True while the player holds the copy of a take (not a MIDI file, not nothing). */
    bool playerHoldsTake() const noexcept;

    /** Writes the take the player holds as a Standard MIDI File in place of `file`, the
        recorder's own format, and tells the recorder it was written. False when the
        player holds no take, or the write failed. */
    bool writeMidiFile (const juce::File& file) const;

private:
    MidiSessionRecorder& recorder;
    MidiFilePlayer& player;

    int takenSequence = -1;                       // the player's sequence number of the copy
    MidiSessionRecorder::TakeIdentity taken;      // the recorder's take when it was copied
    int fileSequence = -1;                        // the player's sequence number of a MIDI file
    MidiSessionRecorder::TakeIdentity takeBeforeFile;   // the recorder's take when it was seen

    JUCE_DECLARE_NON_COPYABLE (SessionTake)
};
