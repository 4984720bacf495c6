// The unsaved take as the state keeps it: every event a recording holds comes back byte
// for byte at its tick; a damaged element brings nothing back, never half a take; an
// event no recording holds is left out and counted; a take too long for the state keeps
// its beginning and says how much it left out.

#include "core/MidiEventSize.h"
#include "miditools/takes/UnsavedTake.h"
#include "tests/miditools/MidiTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace
{
using Bytes = std::vector<juce::uint8>;
using Contents = TicksAndBytes;

/** A take as the recorder makes one: the tempo and the time signature at tick 0, then
    the events given. */
juce::MidiMessageSequence takeOf (const Contents& played)
{
    juce::MidiMessageSequence take;
    take.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    take.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);
    for (const auto& [tick, bytes] : played)
        take.addEvent (juce::MidiMessage (bytes.data(), (int) bytes.size(), tick));
    return take;
}

const Contents header { { 0.0, { 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20 } }, { 0.0, { 0xff, 0x58, 0x04, 0x04, 0x02, 0x01, 0x60 } } };

Contents withHeader (const Contents& played)
{
    auto all = header;
    all.insert (all.end(), played.begin(), played.end());
    return all;
}

Bytes recordsOf (const juce::XmlElement& element)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (juce::Base64::convertFromBase64 (out, element.getStringAttribute ("Events")));
    const auto* data = static_cast<const juce::uint8*> (out.getData());
    return { data, data + out.getDataSize() };
}

void setRecords (juce::XmlElement& element, const Bytes& records)
{
    element.setAttribute ("Events", juce::Base64::toBase64 (records.data(), records.size()));
}

Bytes record (juce::uint32 distance, const Bytes& message)
{
    Bytes r { (juce::uint8) distance, (juce::uint8) (distance >> 8), (juce::uint8) (distance >> 16), (juce::uint8) (distance >> 24),
              (juce::uint8) message.size(), (juce::uint8) (message.size() >> 8) };
    r.insert (r.end(), message.begin(), message.end());
    return r;
}
} // namespace

TEST (UnsavedTake, EveryEventARecordingHoldsComesBackAtItsTick)
{
    Bytes sysEx (300, 0x11);
    sysEx.front() = 0xf0;
    sysEx.back() = 0xf7;
    const Contents played {
        { 0.0, { 0x90, 60, 100 } },
        { 0.0, { 0xb0, 7, 90 } },           // the same tick, after it
        { 17.0, { 0x80, 60, 0 } },
        { 17.0, { 0xf6 } },                 // a message of one byte
        { 480.0, sysEx },
        { 481.0, { 0xe0, 0, 64 } },
        { 2000000000.0, { 0xb0, 64, 0 } },  // hours later
    };

    const auto element = UnsavedTake::toXml (takeOf (played));
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getTagName(), UnsavedTake::tagName);

    // Through the text the state is written as, and back.
    const auto parsed = juce::parseXML (element->toString());
    ASSERT_NE (parsed, nullptr);
    const auto restored = UnsavedTake::fromXml (*parsed);
    ASSERT_TRUE (restored.has_value());
    EXPECT_EQ (ticksAndBytesOf (*restored), withHeader (played));
}

TEST (UnsavedTake, WhatNoRecordingHoldsIsNotKept)
{
    // Nothing played: nothing to keep.
    EXPECT_EQ (UnsavedTake::toXml (takeOf ({})), nullptr);

    // A sequence the recorder did not make (no tempo and time signature first).
    juce::MidiMessageSequence foreign;
    foreign.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0.0);
    foreign.addEvent (juce::MidiMessage::noteOff (1, 60), 10.0);
    foreign.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100), 20.0);
    EXPECT_EQ (UnsavedTake::toXml (foreign), nullptr);

    // A meta event among the played ones is left out: the player would read its data.
    auto take = takeOf ({ { 0.0, { 0x90, 60, 100 } }, { 5.0, { 0x80, 60, 0 } } });
    take.addEvent (juce::MidiMessage::textMetaEvent (1, "a text"), 2.0);
    const auto element = UnsavedTake::toXml (take);
    ASSERT_NE (element, nullptr);
    const auto restored = UnsavedTake::fromXml (*element);
    ASSERT_TRUE (restored.has_value());
    EXPECT_EQ (ticksAndBytesOf (*restored), withHeader ({ { 0.0, { 0x90, 60, 100 } }, { 5.0, { 0x80, 60, 0 } } }));
}

TEST (UnsavedTake, ADamagedTakeBringsNothingBack)
{
    const auto good = UnsavedTake::toXml (takeOf ({ { 10.0, { 0x90, 60, 100 } }, { 20.0, { 0x80, 60, 0 } } }));
    ASSERT_NE (good, nullptr);
    const auto records = recordsOf (*good);
    ASSERT_EQ (records.size(), 2 * 6 + 6 + 7 + 2 * (6 + 3));

    using Change = std::function<void (juce::XmlElement&)>;
    auto withRecords = [&] (std::function<void (Bytes&)> change) -> Change
    {
        return [=] (juce::XmlElement& e)
        {
            auto r = records;
            change (r);
            setRecords (e, r);
        };
    };
    const auto lastSize = records.size() - 3 - 2;   // the last record's size field

    struct Case { const char* name; Change change; };
    const Case cases[] {
        { "another element", [] (juce::XmlElement& e) { e.setTagName ("UnsavedScripts"); } },
        { "other ticks", [] (juce::XmlElement& e) { e.setAttribute ("TicksPerQuarterNote", 96); } },
        { "no events", [] (juce::XmlElement& e) { e.removeAttribute ("Events"); } },
        { "not base64", [] (juce::XmlElement& e) { e.setAttribute ("Events", "@@@@"); } },
        { "longer than a take is written", [] (juce::XmlElement& e)
          { e.setAttribute ("Events", juce::String::repeatedString ("AAAA", (int) (UnsavedTake::maxRecordBytes / 3 + 2))); } },
        { "cut inside a record", withRecords ([] (Bytes& r) { r.resize (r.size() - 2); }) },
        { "cut inside a record's head", withRecords ([] (Bytes& r) { r.resize (r.size() - 3 - 4); }) },
        { "a size past the end", withRecords ([=] (Bytes& r) { r[lastSize] = 4; }) },
        { "ticks past what a player counts", withRecords ([] (Bytes& r)
          {
              for (juce::uint32 i = 0; i < 2; ++i)
              {
                  const auto more = record (0x7fffffff, { 0xfe });
                  r.insert (r.end(), more.begin(), more.end());
              }
          }) },
        { "no tempo first", withRecords ([] (Bytes& r) { r.erase (r.begin(), r.begin() + 6 + 6); }) },
        { "the header alone", withRecords ([] (Bytes& r) { r.resize (2 * 6 + 6 + 7); }) },
        { "a header not at the start", withRecords ([] (Bytes& r) { r[6 + 6] = 1; }) },
        { "a tempo of two bytes", withRecords ([] (Bytes& r)
          {
              r[4] = 5;
              r[8] = 0x02;
              r.erase (r.begin() + 6 + 5);
          }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::XmlElement element (*good);
        c.change (element);
        EXPECT_FALSE (UnsavedTake::fromXml (element).has_value());
    }

    EXPECT_TRUE (UnsavedTake::fromXml (*good).has_value()) << "the undamaged take reads";
}

TEST (UnsavedTake, EventsNoRecordingHoldsAreLeftOutAndCounted)
{
    // Each broken record sits between a note-on and its note-off: the rest of the take
    // comes back, the note-off at its own tick, and the report can say how many were
    // left out.
    struct Case { const char* name; Bytes event; };
    const Case cases[] {
        { "a note-on of one byte", { 0x90 } },
        { "a note-on cut short", { 0x90, 60 } },
        { "bare data bytes", { 0x3c, 0x64 } },
        { "a lone start of System Exclusive", { 0xf0 } },
        { "a lone end of System Exclusive", { 0xf7 } },
        { "System Exclusive with a status inside", { 0xf0, 0x90, 0xf7 } },
        { "a real-time byte", { 0xf8 } },
        { "a reset, or a meta event's start", { 0xff } },
        { "a meta event", { 0xff, 0x51, 0x01, 0x07 } },
        { "nothing", {} },
        { "more than a block carries", Bytes (0xffff, 0x11) },
    };

    const auto good = UnsavedTake::toXml (takeOf ({ { 10.0, { 0x90, 60, 100 } }, { 20.0, { 0x80, 60, 0 } } }));
    ASSERT_NE (good, nullptr);
    const auto records = recordsOf (*good);
    const auto noteOff = records.size() - 9;   // the last record

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto r = records;
        const auto broken = record (4, c.event);
        r.insert (r.begin() + (long) noteOff, broken.begin(), broken.end());
        r[noteOff + broken.size()] = 6;   // the note-off is still 10 ticks after the note-on
        juce::XmlElement element (*good);
        setRecords (element, r);

        UnsavedTake::Details details;
        const auto restored = UnsavedTake::fromXml (element, &details);
        ASSERT_TRUE (restored.has_value());
        EXPECT_EQ (ticksAndBytesOf (*restored), withHeader ({ { 10.0, { 0x90, 60, 100 } }, { 20.0, { 0x80, 60, 0 } } }));
        EXPECT_EQ (details.refused, 1);
    }
}

TEST (UnsavedTake, ATakeLongerThanTheStateHoldsKeepsItsBeginning)
{
    // Three-byte events, nine bytes a record: well past the room.
    const int events = (int) (UnsavedTake::maxRecordBytes / 9) + 5000;
    juce::MidiMessageSequence take = takeOf ({});
    for (int i = 0; i < events; ++i)
        take.addEvent (juce::MidiMessage::noteOn (1, i % 128, (juce::uint8) 1), (double) i);

    int leftOut = 0;
    const auto element = UnsavedTake::toXml (take, UnsavedTake::maxRecordBytes, &leftOut);
    ASSERT_NE (element, nullptr);
    EXPECT_LE (recordsOf (*element).size(), UnsavedTake::maxRecordBytes);
    UnsavedTake::setWholeTake (*element, "Take 2025-01-02 03-04-05.mid", leftOut);

    UnsavedTake::Details details;
    const auto restored = UnsavedTake::fromXml (*element, &details);
    ASSERT_TRUE (restored.has_value());
    const int kept = restored->getNumEvents() - 2;
    EXPECT_GT (kept, events - 6000);
    EXPECT_EQ (kept + leftOut, events) << "every event is kept or counted";
    EXPECT_EQ (details.eventsLeftOut, leftOut);
    EXPECT_EQ (details.wholeTake, "Take 2025-01-02 03-04-05.mid");
    for (int i = 0; i < kept; i += 1000)
    {
        EXPECT_EQ (restored->getEventTime (i + 2), (double) i);
        EXPECT_EQ (restored->getEventPointer (i + 2)->message.getNoteNumber(), i % 128);
    }
}

TEST (UnsavedTake, ARoomTooSmallForAnyEventStillSaysWhereTheTakeIs)
{
    const auto take = takeOf ({ { 0.0, { 0x90, 60, 100 } }, { 5.0, { 0x80, 60, 0 } } });
    int leftOut = 0;
    const auto element = UnsavedTake::toXml (take, 2 * 6 + 6 + 7, &leftOut);
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (leftOut, 2);
    EXPECT_FALSE (UnsavedTake::fromXml (*element).has_value()) << "a beginning of nothing, and no word where the rest is";

    // A name the state gives is a bare name of the takes folder, never a path.
    for (const auto* name : { "Take.mid", "../Take.mid", "/etc/passwd", ".hidden.mid" })
    {
        SCOPED_TRACE (name);
        UnsavedTake::setWholeTake (*element, name, leftOut);
        UnsavedTake::Details details;
        const auto restored = UnsavedTake::fromXml (*element, &details);
        const bool bare = juce::String (name) == "Take.mid";
        EXPECT_EQ (restored.has_value(), bare);
        if (bare)
        {
            EXPECT_EQ (restored->getNumEvents(), 2);
            EXPECT_EQ (details.wholeTake, "Take.mid");
            EXPECT_EQ (details.eventsLeftOut, 2);
        }
    }
}
