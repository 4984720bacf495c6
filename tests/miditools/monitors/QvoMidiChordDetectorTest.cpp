/*
 * Tests a chord detector by marking notes in its heldNotes array, calling analyse(), and comparing
 * what it posts to action listeners, each message being "CHORD=" followed by a name. Rig ties one
 * Listener to one detector for the length of a test. deliver lets the message thread run until the
 * expected count arrives, within a bound, and then drains twice more so that surplus messages are
 * caught as well. The cases cover the name table, low notes that get dropped, release, feeding
 * notes one at a time, pitch-class names and a full posting queue.
 */
#include "miditools/monitors/QvoMidiChordDetector.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    struct Listener : juce::ActionListener
    {
        // Each message is appended, so tests can check both order and count.
        void actionListenerCallback (const juce::String& message) override { received.add (message); }
        juce::StringArray received;
    };

    /** Lets the message thread deliver what the detector posted; bounded, and once
        more after the expected count so that extra messages are seen too. */
    void deliver (Listener& listener, int expected)
    {
        MessagePump::until ([&] { return listener.received.size() >= expected; });
        MessagePump::drain (2);
    }

    struct Rig
    {
        Rig() { detector.addActionListener (&listener); }
        // This runs before any member is destroyed, and the listener goes first because it is
        // declared last.
        ~Rig() { detector.removeActionListener (&listener); }

        // Sets each given note to 1 without clearing earlier ones, so successive hold calls in a
        // test accumulate notes before the single analysis.
        void hold (std::initializer_list<int> notes)
        {
            for (auto n : notes)
                detector.heldNotes[(size_t) n] = 1;

            detector.analyse();
        }

        QvoMidiChordDetector detector;
        Listener listener;
    };
}

TEST (QvoMidiChordDetector, NamesAsATable)
{
    struct Case { std::vector<int> notes; const char* message; };   // nullptr: nothing posted
    const Case cases[] = {
        { { 60, 64, 67 }, "CHORD=C" },
        { { 60, 64, 67, 71 }, "CHORD=Cmaj7" },
        { { 60, 64, 67, 70 }, "CHORD=C7" },
        { { 60, 63, 66, 70 }, "CHORD=Cm7b5" },
        { { 60, 64, 66, 70 }, "CHORD=C7b5" },
        { { 60, 64, 68, 70 }, "CHORD=C7#5" },
        { { 60, 65, 67, 70 }, "CHORD=C7sus4" },
        { { 57, 60, 64, 67 }, "CHORD=Am7" },
        { { 64, 68, 73 }, "CHORD=Dbm" },
        { { 36, 64, 67, 71 }, "CHORD=Em" },
        { { 55, 62 }, "CHORD=G" },
        { { 62, 67 }, "CHORD=G" },
        { { 60, 62 }, nullptr },
        { { 60 }, nullptr },
        { { 60, 61, 62 }, nullptr },                 // no such pair of intervals
        { { 60, 64, 67, 71, 74 }, "CHORD=C" },       // five notes: the lowest three
        { { 60, 63, 67, 69 }, "CHORD=Cm6" },
        { { 60, 62, 66, 69 }, "CHORD=D7" },          // 2,4: root is note 2
        { { 60, 66, 71 }, "CHORD=Ab7maj9" },         // root four below the lowest note
        { { 2, 8, 13 }, "CHORD=7maj9" },             // ... which has no name below note 0
        { { 59, 60, 64, 67 }, "CHORD=Cmaj7" },       // 1,4 gives Cmaj7, d3 3 adds "7", "77" rewrites to "7"
    };

    // A fresh Rig per case keeps held notes and queued messages from leaking into the next case.
    for (const auto& c : cases)
    {
        std::string trace;
        for (auto n : c.notes)
            trace += std::to_string (n) + " ";
        SCOPED_TRACE (trace);

        Rig rig;
        for (auto n : c.notes)
            rig.detector.heldNotes[(size_t) n] = 1;

        rig.detector.analyse();
        // With an expected count of 0 the wait ends at once, but the drain still lets any stray
        // message arrive to fail the check.
        deliver (rig.listener, c.message != nullptr ? 1 : 0);

        if (c.message == nullptr)
            EXPECT_TRUE (rig.listener.received.isEmpty()) << rig.listener.received.joinIntoString (",");
        else
            EXPECT_EQ (rig.listener.received, juce::StringArray (c.message));
    }
}

TEST (QvoMidiChordDetector, FarLowNoteCountsAsReleased)
{
    Rig rig;
    rig.hold ({ 36, 64, 67, 71 });
    // The expectations say analyse clears the far low note 36 but keeps 64, and names the
    // remaining 64, 67, 71 as Em.
    EXPECT_EQ (rig.detector.heldNotes[36], 0);
    EXPECT_EQ (rig.detector.heldNotes[64], 1);
    EXPECT_STREQ (rig.detector.getChordName(), "Em");

    // Struck again it counts once more, and is dropped once more.
    rig.hold ({ 36 });
    // 64, 67 and 71 were never cleared, so this analysis sees the same chord, posts Em again and
    // drops 36 again.
    EXPECT_EQ (rig.detector.heldNotes[36], 0);
    deliver (rig.listener, 2);
    EXPECT_EQ (rig.listener.received, juce::StringArray ("CHORD=Em", "CHORD=Em"));
}

TEST (QvoMidiChordDetector, ReleasingEverythingPostsAnEmptyName)
{
    Rig rig;
    rig.hold ({ 60, 64, 67 });
    // With nothing held, the expected post is "CHORD=" with an empty name.
    rig.detector.heldNotes.fill (0);
    rig.detector.analyse();
    deliver (rig.listener, 2);
    EXPECT_EQ (rig.listener.received, juce::StringArray ("CHORD=C", "CHORD="));
}

TEST (QvoMidiChordDetector, FollowsNotesAsTheProcessorFeedsThem)
{
    Rig rig;
    // Only the third and fourth analyses post, because one note and the pair 60, 64 give no name.
    for (int n : { 60, 64, 67, 71 })
        rig.hold ({ n });    // one analysis per note on: nothing, nothing, C, Cmaj7

    rig.detector.heldNotes[71] = 0;
    rig.detector.analyse();   // back to C
    deliver (rig.listener, 3);
    EXPECT_EQ (rig.listener.received, juce::StringArray ("CHORD=C", "CHORD=Cmaj7", "CHORD=C"));
}

TEST (QvoMidiChordDetector, PitchNames)
{
    EXPECT_STREQ (QvoMidiChordDetector::pitchClassName (61), "Db");
    EXPECT_STREQ (QvoMidiChordDetector::pitchClassName (0), "C");
    EXPECT_STREQ (QvoMidiChordDetector::pitchClassName (127), "G");
    EXPECT_STREQ (QvoMidiChordDetector::pitchClassName (-1), "");
}

TEST (QvoMidiChordDetector, AFullQueueIsCountedNotOverrun)
{
    Rig rig;
    // No messages are pumped during these 40 identical analyses; the expected numbers mean 31
    // posts fit and the other 40 - 32 + 1 = 9 are counted as dropped.
    for (int i = 0; i < 40; ++i)
        rig.hold ({ 60, 64, 67 });

    EXPECT_EQ (rig.detector.getDroppedMessageCount(), 40u - 32u + 1u);
    deliver (rig.listener, 31);
    EXPECT_EQ (rig.listener.received.size(), 31);
}
