#pragma once

/** The data that names chords: pitch names, the interval table and the rewrites that
    tidy the joined names. */
namespace ChordTables
{
    /** Which held note gives the root of a chord. */
    enum class Root { note1, note2, note3, note1MinusFour };

    struct IntervalEntry
    {
        int lowerInterval;   // note 2 - note 1
        int upperInterval;   // note 3 - note 2
        Root root;
        const char* suffix;
    };

    struct Rewrite
    {
        const char* key;
        const char* replacement;
    };

    extern const char* const pitchNames[12];
    extern const IntervalEntry intervals[];
    extern const int numIntervals;

    /** In ascending order of the keys, which is the order they are applied in. */
    extern const Rewrite rewrites[];
    extern const int numRewrites;
}
