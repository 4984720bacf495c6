#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <optional>

/** The session recorder's take that SAVE MIDI FILE has not written yet, as the
    instrument's state keeps it: quitting the program, or a host saving its project, must
    not lose what was played, and neither can wait for the user to save it first.

    The take's events go into one attribute, base64, as a run of records: the distance in
    ticks from the event before (32 bits), the event's size (16 bits), its bytes; all
    numbers little-endian. Reading checks every length against what is there: a take
    whose records do not read whole is left out as a whole, so a damaged state never
    brings back half a take. An event no recording holds (TakeEvents: a note-on cut
    short, bare data bytes, a lone end of System Exclusive) is left out and counted.

    A take longer than the state may carry keeps its beginning there; the element then
    names the file of the takes folder that holds all of it and how many events the state
    left out, so that nothing is cut without a word. */
namespace UnsavedTake
{
    /** The name of the element that holds the take in the state document. */
    constexpr const char* tagName = "UnsavedTake";

    /** The most bytes of records a state carries (some 400,000 events, hours of
        playing): a longer take keeps its beginning there, so that the state (and the
        standalone program's settings file that carries it) stays readable. */
    constexpr size_t maxRecordBytes = 4 * 1024 * 1024;

    /** The bytes of records a take needs (the tempo and time signature included). */
    size_t recordBytesOf (const juce::MidiMessageSequence& take);

    /** The element for a take as the recorder holds it (the tempo and time-signature
        events first, times in whole ticks of 480 a quarter note), with at most
        `roomBytes` of records (never more than maxRecordBytes); nullptr for a take that
        holds nothing but those two, unless `evenWithoutEvents` (the element of a take
        whose events are all in a file of the takes folder, which the caller names).
        `eventsLeftOut`, when given, counts the events past the room: the caller says
        where the whole take is (setWholeTake). */
    std::unique_ptr<juce::XmlElement> toXml (const juce::MidiMessageSequence& take, size_t roomBytes = maxRecordBytes,
                                             int* eventsLeftOut = nullptr, bool evenWithoutEvents = false);

    /** Says in the element that the take is whole in a file of the takes folder (its
        name) and how many of its events the element leaves out. */
    void setWholeTake (juce::XmlElement& element, const juce::String& fileName, int eventsLeftOut);

    /** What reading an element found beside the take. */
    struct Details
    {
        /** The file of the takes folder with the whole take, when the element holds its
            beginning (a bare name, never a path), and how many events it left out. */
        juce::String wholeTake;
        int eventsLeftOut = 0;
        /** Events left out because no recording holds them. */
        int refused = 0;
    };

    /** The take an element holds; nothing for another element or a damaged take. A take
        whose beginning did not fit may hold nothing but the tempo and time signature. */
    std::optional<juce::MidiMessageSequence> fromXml (const juce::XmlElement& element, Details* details = nullptr);
}
