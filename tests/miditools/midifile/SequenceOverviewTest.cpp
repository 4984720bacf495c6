// The voice monitor's overview of a sequence against the framework's pairing of notes:
// the same notes, in the same order, each ending where the framework's matched-pairs
// update of all tracks merged ends it.

#include "miditools/midifile/SequenceOverview.h"

#include <gtest/gtest.h>

namespace
{
/** Tracks of note-ons (some of velocity 0), note-offs, aftertouch and controllers on a few
    channels and keys, key bytes above 127 among them, on ticks that often coincide. */
juce::MidiFile tangledNotes (juce::Random& random)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (96);
    const int numTracks = 1 + random.nextInt (4);

    for (int t = 0; t < numTracks; ++t)
    {
        juce::MidiMessageSequence track;
        double time = random.nextInt (5);
        for (int i = random.nextInt (80); --i >= 0;)
        {
            time += random.nextInt (3);
            const int channel = random.nextInt (2);
            const int key = random.nextInt (10) == 0 ? 0xbc : 0x3c + random.nextInt (3);
            switch (random.nextInt (8))
            {
                case 0: case 1: case 2: track.addEvent (juce::MidiMessage (0x90 | channel, key, 1 + random.nextInt (127)), time); break;
                case 3: track.addEvent (juce::MidiMessage (0x90 | channel, key, 0), time); break;
                case 4: case 5: track.addEvent (juce::MidiMessage (0x80 | channel, key, random.nextInt (128)), time); break;
                case 6: track.addEvent (juce::MidiMessage (0xa0 | channel, key, 10), time); break;
                default: track.addEvent (juce::MidiMessage (0xb0 | channel, key & 0x7f, 10), time); break;
            }
        }
        file.addTrack (track);
    }

    return file;
}
} // namespace

TEST (SequenceOverview, EndsEveryNoteWhereTheFrameworksPairingOfTheMergedTracksEndsIt)
{
    juce::Random random (1187);
    size_t notes = 0, ended = 0;

    for (int f = 0; f < 400; ++f)
    {
        SCOPED_TRACE ("sequence " + std::to_string (f));
        const auto file = tangledNotes (random);

        juce::MidiMessageSequence merged;
        for (int t = 0; t < file.getNumTracks(); ++t)
            merged.addSequence (*file.getTrack (t), 0.0);
        merged.updateMatchedPairs();

        const auto overview = SequenceOverview::of (MidiFileContent::fromMidiFile (file));
        EXPECT_TRUE (overview.hasTracks);

        size_t n = 0;
        for (const auto* event : merged)
        {
            const auto& m = event->message;
            if (! m.isNoteOn())
                continue;

            ASSERT_LT (n, overview.notes.size());
            const auto& note = overview.notes[n++];
            EXPECT_EQ (note.start, m.getTimeStamp()) << n;
            EXPECT_EQ (note.key, m.getRawData()[1]) << n;
            EXPECT_EQ (note.velocity, m.getVelocity()) << n;
            ASSERT_EQ (note.hasEnd, event->noteOffObject != nullptr) << n;
            if (note.hasEnd)
            {
                EXPECT_EQ (note.end, event->noteOffObject->message.getTimeStamp()) << n;
                ++ended;
            }
        }
        EXPECT_EQ (n, overview.notes.size());
        notes += n;

        if (merged.getNumEvents() > 0)
        {
            EXPECT_EQ (overview.first, merged.getStartTime());
            EXPECT_EQ (overview.last, merged.getEndTime());
        }
    }

    // The sequences held what the comparison is about.
    EXPECT_GT (notes, 5000u);
    EXPECT_GT (ended, notes / 2);
    EXPECT_LT (ended, notes);
}
