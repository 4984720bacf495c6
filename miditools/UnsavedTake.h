#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <optional>

/** The session recorder's take that SAVE MIDI FILE has not written yet, as the
    instrument's state keeps it: quitting the program, or a host saving its project, must
    not lose what was played, and neither can wait for the user to save it first.

    The take's events go into one attribute, base64, as a run of records: the distance in
    ticks from the event before (32 bits), the event's size (16 bits), its bytes; all
    numbers little-endian. Reading checks every length against what is there and every
    event against what a recording can hold; a take that does not read whole is left out
    as a whole, so a damaged state never brings back half a take or a malformed event. */
namespace UnsavedTake
{
    /** The name of the element that holds the take in the state document. */
    constexpr const char* tagName = "UnsavedTake";

    /** The most bytes of records kept (some 400,000 events, hours of playing): a longer
        take keeps its beginning, so that the state (and the standalone program's
        settings file that carries it) stays readable. */
    constexpr size_t maxRecordBytes = 4 * 1024 * 1024;

    /** The element for a take as the recorder holds it (the tempo and time-signature
        events first, times in whole ticks of 480 a quarter note); nullptr for a take that
        holds nothing but those two. */
    std::unique_ptr<juce::XmlElement> toXml (const juce::MidiMessageSequence& take);

    /** The take an element holds; nothing for another element or a damaged take. */
    std::optional<juce::MidiMessageSequence> fromXml (const juce::XmlElement& element);
}
