#include "miditools/midifile/SequenceOverview.h"
#include "miditools/midifile/NotePairing.h"

#include <algorithm>
#include <limits>

SequenceOverview SequenceOverview::of (const MidiFileContent& content)
{
    SequenceOverview overview;
    overview.hasTracks = content.getNumTracks() > 0;

    // The span of all events, the notes' number, and whether the note events of the
    // tracks, one track after another, are in time order already (as one track is).
    bool anyEvent = false, inOrder = true;
    double first = std::numeric_limits<double>::max(), last = std::numeric_limits<double>::lowest();
    double lastNoteTick = std::numeric_limits<double>::lowest();
    size_t numNoteEvents = 0, numNoteOns = 0;

    for (const auto& track : content.tracks)
        for (const auto& e : track.events)
        {
            anyEvent = true;
            first = std::min (first, e.tick);
            last = std::max (last, e.tick);

            const auto role = NotePairing::roleOf (track.dataOf (e), e.size);
            if (role == NotePairing::Role::other)
                continue;

            inOrder = inOrder && e.tick >= lastNoteTick;
            lastNoteTick = e.tick;
            ++numNoteEvents;
            numNoteOns += role == NotePairing::Role::noteOn ? 1 : 0;
        }

    if (! anyEvent)
        return overview;

    overview.first = first;
    overview.last = last;
    overview.notes.reserve (numNoteOns);

    // Each note event in time order, the tracks merged: a note-on opens a note, and what
    // ends one gives it its end.
    NotePairing pairing;
    auto take = [&] (const MidiFileContent::Track& track, const MidiFileContent::Event& e)
    {
        const auto* data = track.dataOf (e);
        const auto ended = pairing.take (overview.notes.size(), data, e.size);

        for (const auto closed : { ended.byEvent, ended.byAddedNoteOff })
            if (closed != NotePairing::none)
            {
                overview.notes[closed].end = e.tick;
                overview.notes[closed].hasEnd = true;
            }

        if (NotePairing::roleOf (data, e.size) == NotePairing::Role::noteOn)
            overview.notes.push_back ({ e.tick, 0.0, data[1], data[2], false });
    };

    if (inOrder)
    {
        for (const auto& track : content.tracks)
            for (const auto& e : track.events)
                take (track, e);

        return overview;
    }

    // A stable merge keeps the tracks' order among events of one time.
    struct NoteEvent
    {
        double tick;
        juce::uint32 track, index;
    };

    std::vector<NoteEvent> noteEvents;
    noteEvents.reserve (numNoteEvents);

    for (size_t t = 0; t < content.tracks.size(); ++t)
    {
        const auto& track = content.tracks[t];
        for (size_t i = 0; i < track.events.size(); ++i)
            if (NotePairing::roleOf (track.dataOf (track.events[i]), track.events[i].size) != NotePairing::Role::other)
                noteEvents.push_back ({ track.events[i].tick, (juce::uint32) t, (juce::uint32) i });
    }

    std::stable_sort (noteEvents.begin(), noteEvents.end(),
                      [] (const NoteEvent& a, const NoteEvent& b) { return a.tick < b.tick; });

    for (const auto& ref : noteEvents)
        take (content.tracks[ref.track], content.tracks[ref.track].events[ref.index]);

    return overview;
}
