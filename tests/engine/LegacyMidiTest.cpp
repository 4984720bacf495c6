#include "engine/LegacyTestSupport.h"

#include <gtest/gtest.h>

using namespace legacytest;

namespace
{
    int upperDownCount (const LegacyOrganEngine& e)
    {
        int n = 0;
        for (int k = 0; k < 61; ++k)
            n += e.upperKeyDown[k] != 0 ? 1 : 0;
        return n;
    }
}

TEST (LegacyMidi, NoteOnOutsideTheKeyboardIsIgnoredNoteOffFoldsByOctaves)
{
    auto e = makeEngine();

    send (*e, 0x90, 30, 100);
    EXPECT_EQ (e->heldKeyCount, 0);
    EXPECT_EQ (upperDownCount (*e), 0);

    struct Case { int noteOn; int noteOff; };
    const Case cases[] = {
        { 42, 30 },   // key 6 from below
        { 36, 0 },    // -36 folds three octaves up to key 0
        { 88, 100 },  // key 64 folds to 52
        { 91, 127 },  // key 91 folds to 55
        { 96, 96 },
    };

    for (const auto& c : cases)
    {
        send (*e, 0x90, c.noteOn, 100);
        ASSERT_NE (e->upperKeyDown[c.noteOn - 36], 0) << c.noteOn;
        send (*e, 0x80, c.noteOff, 0);
        EXPECT_EQ (e->upperKeyDown[c.noteOn - 36], 0) << "note-off " << c.noteOff;
        EXPECT_EQ (e->heldKeyCount, 0);
    }

    // A note-off of note 30 reaches key 6 on the lower and pedal channels too.
    send (*e, 0x91, 42, 100);
    send (*e, 0x92, 42, 100);
    send (*e, 0x81, 30, 0);
    send (*e, 0x92, 30, 0); // note-on with velocity 0 is a note-off
    EXPECT_EQ (e->lowerKeyDown[6], 0);
    EXPECT_EQ (e->pedalKeyDown[6], 0);
    EXPECT_TRUE (e->pedalRelease);
}

TEST (LegacyMidi, SustainHoldsKeysUntilReleased)
{
    auto e = makeEngine();

    send (*e, 0xB0, 64, 127);
    EXPECT_TRUE (e->sustainUpper);
    send (*e, 0x90, 60, 100);
    send (*e, 0x80, 60, 0);
    EXPECT_NE (e->upperKeyDown[24], 0);
    EXPECT_EQ (e->heldKeyCount, 1);

    // A sustained key is not struck again.
    const int counter = e->upperContacts[24].counter;
    e->upperContacts[24].counter = 99;
    send (*e, 0x90, 60, 100);
    EXPECT_EQ (e->heldKeyCount, 1);
    EXPECT_EQ (e->upperContacts[24].counter, 99);
    e->upperContacts[24].counter = counter;

    // The note-on cleared the mark; release it again, then lift the pedal.
    send (*e, 0x80, 60, 0);
    send (*e, 0xB0, 64, 0);
    EXPECT_FALSE (e->sustainUpper);
    EXPECT_EQ (e->upperKeyDown[24], 0);
    EXPECT_EQ (e->upperAnyKeyDown, 0);
    EXPECT_EQ (e->heldKeyCount, 0);

    // Sustain of the lower manual leaves the upper one alone.
    send (*e, 0xB1, 64, 100);
    send (*e, 0x90, 50, 100);
    send (*e, 0x80, 50, 0);
    send (*e, 0x91, 50, 100);
    send (*e, 0x81, 50, 0);
    EXPECT_EQ (e->upperKeyDown[14], 0);
    EXPECT_NE (e->lowerKeyDown[14], 0);
    send (*e, 0xB1, 64, 0);
    EXPECT_EQ (e->lowerKeyDown[14], 0);
}

TEST (LegacyMidi, SplitAndTranspose)
{
    auto e = makeEngine();

    e->splitOn = 1;
    e->splitNote = 61;
    send (*e, 0x90, 60, 100);
    EXPECT_NE (e->lowerKeyDown[24], 0);
    EXPECT_EQ (e->upperKeyDown[24], 0);
    send (*e, 0x90, 61, 100);
    EXPECT_NE (e->upperKeyDown[25], 0);
    send (*e, 0x80, 60, 0);
    EXPECT_EQ (e->lowerKeyDown[24], 0);

    e->splitOn = 0;
    e->allNotesOff();
    e->upperTranspose = -12;
    send (*e, 0x90, 60, 100);
    EXPECT_NE (e->upperKeyDown[12], 0);
    send (*e, 0x90, 40, 100); // transposed below the keyboard: ignored
    EXPECT_EQ (e->heldKeyCount, 1);

    e->lowerTranspose = 12;
    send (*e, 0x91, 84, 100);
    EXPECT_NE (e->lowerKeyDown[60], 0);
}

TEST (LegacyMidi, HeldKeyCountStaysWithinTheKeyboard)
{
    auto e = makeEngine();

    for (int i = 0; i < 100; ++i)
        send (*e, 0x90 | (i % 3), 36 + (i % 61), 64);
    EXPECT_EQ (e->heldKeyCount, 61);
    EXPECT_FLOAT_EQ (e->loadFactor, 1.0f - 61.0f / 122.0f);

    for (int i = 0; i < 300; ++i)
        send (*e, 0x80 | (i % 3), 36 + (i % 61), 0);
    EXPECT_EQ (e->heldKeyCount, 0);
    EXPECT_FLOAT_EQ (e->loadFactor, 1.0f);

    // Notes on other channels count, though they sound nowhere.
    send (*e, 0x95, 60, 64);
    EXPECT_EQ (e->heldKeyCount, 1);
}

TEST (LegacyMidi, PedalKeysAndAllNotesOff)
{
    auto e = makeEngine();

    send (*e, 0x92, 36, 100);
    EXPECT_NE (e->pedalKeyDown[0], 0);
    EXPECT_TRUE (e->pedalAttack);
    send (*e, 0x92, 61, 100); // key 25: beyond the pedal board
    EXPECT_EQ (e->pedalKeyDown[25], 0);
    EXPECT_EQ (e->heldKeyCount, 2);

    send (*e, 0x90, 70, 100);
    send (*e, 0x91, 50, 100);
    send (*e, 0xB0, 64, 127);

    send (*e, 0xB0, 123, 5); // not a command with a non-zero value
    EXPECT_NE (e->upperKeyDown[34], 0);

    send (*e, 0xB0, 120, 0);
    EXPECT_EQ (e->heldKeyCount, 0);
    EXPECT_EQ (upperDownCount (*e), 0);
    EXPECT_EQ (e->lowerKeyDown[14], 0);
    EXPECT_EQ (e->pedalKeyDown[0], 0);
    EXPECT_FALSE (e->sustainUpper);
    EXPECT_FALSE (e->pedalAttack);
    EXPECT_FALSE (e->pedalRelease);
    EXPECT_FLOAT_EQ (e->percussionEnvelope, 1.0f);
}

TEST (LegacyMidi, ContactTimesFollowTheVelocity)
{
    auto e = makeEngine();
    e->keyContactSpread = (int) (44100.0f * 0.001f * 8.0f);
    ASSERT_EQ (e->keyContactSpread, 352);
    ASSERT_EQ (e->contactBase, 61);

    send (*e, 0x90, 60, 127);
    const auto& hard = e->upperContacts[24];
    EXPECT_EQ (hard.spread, 40);
    EXPECT_EQ (hard.counter, 61);
    for (int t : hard.contactTime)
    {
        EXPECT_GE (t, 61);
        EXPECT_LE (t, 101);
    }

    send (*e, 0x90, 61, 1);
    const auto& soft = e->upperContacts[25];
    EXPECT_EQ (soft.spread, (int) ((1.0f - 0.007f) * 352.0f) + 1);

    // The counter climbs to 2 x 61 + 40 and stays: the key is then steady.
    for (int i = 0; i < 101; ++i)
        e->renderSample();
    EXPECT_EQ (hard.counter, 162);
    e->renderSample();
    EXPECT_EQ (hard.counter, 162);
    for (int d = 0; d < 9; ++d)
        EXPECT_FLOAT_EQ (hard.contactRamp[d], 61.0f) << d;

    // Released, it runs back down to 0 and then costs nothing.
    send (*e, 0x80, 60, 0);
    for (int i = 0; i < 162; ++i)
        e->renderSample();
    EXPECT_EQ (hard.counter, 0);
}

TEST (LegacyMidi, PitchBendIsStoredOnly)
{
    auto e = makeEngine();

    send (*e, 0xE0, 0, 127);
    EXPECT_EQ (e->pitchBendRaw, 63 * 128);
    EXPECT_FLOAT_EQ (e->pitchBend, 63.0f * 128.0f / 16384.0f);
    send (*e, 0xE0, 0, 0);
    EXPECT_EQ (e->pitchBendRaw, -64 * 128);

    // The wheels keep their frequencies.
    EXPECT_FLOAT_EQ (e->getWheelTables().wheelFrequency[1], 44100.0f / 1348.0f);

    // Other status bytes do nothing.
    send (*e, 0xA0, 60, 100);
    send (*e, 0xD0, 60, 0);
    send (*e, 0xF0, 60, 100);
    EXPECT_EQ (e->heldKeyCount, 0);
}

TEST (LegacyMidi, RetuningLetsTheKeysUpBeforeWhatComesNext)
{
    // A retuning lets every key up before the next sample or MIDI message, whichever
    // the audio thread reaches first, and never after it: what is played after the
    // retuning stays.
    struct Case { const char* next; bool sample; };
    const Case cases[] = { { "a sample", true }, { "a MIDI message", false } };

    for (const auto& c : cases)
    {
        auto e = makeEngine();
        send (*e, 0x90, 60, 100);
        send (*e, 0x91, 48, 100);
        send (*e, 0xB0, 64, 127); // sustain on the upper manual
        ASSERT_EQ (e->heldKeyCount, 2);

        e->retune (442.0f);

        if (c.sample)
        {
            e->renderSample();
            EXPECT_EQ (e->heldKeyCount, 0) << c.next;
            EXPECT_FALSE (e->sustainUpper) << c.next;
        }

        send (*e, 0xB0, 64, 127);
        send (*e, 0x90, 64, 100);
        e->renderSample();
        EXPECT_EQ (e->heldKeyCount, 1) << c.next;
        EXPECT_EQ (upperDownCount (*e), 1) << c.next;
        EXPECT_NE (e->upperKeyDown[64 - 36], 0) << c.next;
        EXPECT_TRUE (e->sustainUpper) << c.next << ": the sustain given after the retuning stands";
    }
}
