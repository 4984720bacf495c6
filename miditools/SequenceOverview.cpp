/*
 * Builds an overview of MIDI file content: the tick span of all its events, and a list of notes,
 * each with a start, an end, a note number and a velocity. A first pass over every track finds the
 * first and last ticks and counts note events. A second pass gathers the note events by track and
 * index, then sorts them by tick with a stable sort. NotePairing then reports which notes each
 * event closes, and each note-on starts a note.
 */
#include "miditools/SequenceOverview.h"
#include "miditools/NotePairing.h"

#include <algorithm>
#include <limits>

SequenceOverview SequenceOverview::of (const MidiFileContent& content)
{
    SequenceOverview overview;
    // True even when the tracks hold no events.
    overview.hasTracks = content.getNumTracks() > 0;

    // The note events of every track, track after track, then in time order: a stable
    // merge keeps the tracks' order among events of one time.
    struct NoteEvent
    {
        double tick;
        juce::uint32 track, index;
    };

    bool anyEvent = false;
    // Sentinels that the first event replaces, so any event sets both ends of the span.
    double first = std::numeric_limits<double>::max(), last = std::numeric_limits<double>::lowest();
    size_t numNoteEvents = 0, numNoteOns = 0;

    for (const auto& track : content.tracks)
        for (const auto& e : track.events)
        {
            const auto role = NotePairing::roleOf (track.dataOf (e), e.size);
            anyEvent = true;
            first = std::min (first, e.tick);
            last = std::max (last, e.tick);
            numNoteEvents += role != NotePairing::Role::other ? 1 : 0;
            numNoteOns += role == NotePairing::Role::noteOn ? 1 : 0;
        }

    if (! anyEvent)
        return overview;

    std::vector<NoteEvent> noteEvents;
    noteEvents.reserve (numNoteEvents);

    for (size_t t = 0; t < content.tracks.size(); ++t)
    {
        const auto& track = content.tracks[t];
        for (size_t i = 0; i < track.events.size(); ++i)
            if (NotePairing::roleOf (track.dataOf (track.events[i]), track.events[i].size) != NotePairing::Role::other)
                noteEvents.push_back ({ track.events[i].tick, (juce::uint32) t, (juce::uint32) i });
    }

    overview.first = first;
    overview.last = last;

    const auto byTime = [] (const NoteEvent& a, const NoteEvent& b) { return a.tick < b.tick; };
    // The stable sort runs only when needed. At equal ticks, earlier tracks and earlier events
    // stay first.
    if (! std::is_sorted (noteEvents.begin(), noteEvents.end(), byTime))
        std::stable_sort (noteEvents.begin(), noteEvents.end(), byTime);

    overview.notes.reserve (numNoteOns);
    NotePairing pairing;

    for (const auto& ref : noteEvents)
    {
        const auto& track = content.tracks[ref.track];
        const auto& e = track.events[ref.index];
        const auto* data = track.dataOf (e);
        // Passes the index the next note-on will get.
        const auto ended = pairing.take (overview.notes.size(), data, e.size);

        // Each index that take returns, unless it is none, gets its end at this event's tick.
        for (const auto closed : { ended.byEvent, ended.byAddedNoteOff })
            if (closed != NotePairing::none)
            {
                overview.notes[closed].end = e.tick;
                overview.notes[closed].hasEnd = true;
            }

        if (NotePairing::roleOf (data, e.size) == NotePairing::Role::noteOn)
            overview.notes.push_back ({ e.tick, 0.0, data[1], data[2], false });
    }

    return overview;
}
