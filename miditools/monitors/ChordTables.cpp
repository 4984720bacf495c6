/*
 * Defines the chord-naming data declared in the header. The twelve pitch names start at C and
 * spell black keys as flats. The interval table maps the two gaps between three held notes to the
 * note that gives the root and a name suffix. The rewrites map joined suffixes to tidier ones.
 */
#include "miditools/monitors/ChordTables.h"

namespace ChordTables
{
    const char* const pitchNames[12] = { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };

    // Entries run in ascending order of the lower interval, then the upper, and each pair of gaps
    // appears once; for example {3, 4, note1, "m"} takes the root from the first note and adds
    // "m".
    const IntervalEntry intervals[] = {
        { 1, 4, Root::note2, "maj7" },
        { 2, 2, Root::note1, "add9" },
        { 2, 3, Root::note2, "m7" },
        { 2, 4, Root::note2, "7" },
        { 2, 5, Root::note1, "sus2" },
        { 3, 2, Root::note3, "7" },
        { 3, 3, Root::note1, "dim" },
        { 3, 4, Root::note1, "m" },
        { 3, 5, Root::note3, "" },
        { 3, 6, Root::note3, "dim" },
        { 3, 7, Root::note1, "m7" },
        { 4, 1, Root::note3, "maj7" },
        { 4, 2, Root::note1, "dim5" },
        { 4, 3, Root::note1, "" },
        { 4, 4, Root::note1, "aug" },
        { 4, 5, Root::note3, "m" },
        { 4, 7, Root::note1, "maj7" },
        { 5, 2, Root::note1, "sus4" },
        { 5, 3, Root::note2, "m" },
        { 5, 4, Root::note2, "" },
        { 5, 5, Root::note2, "sus4" },
        { 6, 3, Root::note2, "dim" },
        { 6, 5, Root::note1MinusFour, "7maj9" },
        { 7, 3, Root::note1, "7" },
        { 7, 4, Root::note1, "maj7" },
    };

    // Counted from the array's size, so adding an entry needs no other change.
    const int numIntervals = (int) (sizeof (intervals) / sizeof (intervals[0]));

    // A new key must go in its place in byte order, as "77" comes before "7maj7" because '7' is
    // below 'm', to keep the ascending order the header requires.
    const Rewrite rewrites[] = {
        { "76", "7b5" },
        { "77", "7" },
        { "7maj7", "7" },
        { "add97", "add9" },
        { "aug6", "7#5" },
        { "dim56", "dim5" },
        { "dim57", "dim5" },
        { "dim5maj7", "7b5" },
        { "dimmaj7", "m7b5" },
        { "m77", "m7b5" },
        { "m7maj7", "m7" },
        { "maj7maj7", "maj7" },
        { "sus47", "7sus4" },
    };

    const int numRewrites = (int) (sizeof (rewrites) / sizeof (rewrites[0]));
}
