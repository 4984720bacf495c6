#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

/** The instructions that readings of files take, counted by callgrind (valgrind): each
    file is read in the cost probe (tests/cost), a program of its own that reads through
    the public interface, and only the reading is counted. A count of every instruction
    run, in the framework's code too, is work the code cannot leave out of its own tally,
    and it is the same however busy the machine is. It measures no speed: what a test
    bounds is how the count grows with the file. */
namespace CountedInstructions
{
    struct Reading
    {
        std::uint64_t instructions = 0;
        /** What the reading printed: the keys or events read, -1 for a file refused. */
        long read = -1;
    };

    /** Reads each file ("settings", "midi" or "merge": see tests/cost) under callgrind;
        one reading per file, in their order. A failure says what went wrong (no valgrind,
        the probe's output). */
    ::testing::AssertionResult count (const char* kind, const std::vector<juce::File>& files, std::vector<Reading>& readings);

    /** Whether the larger reading took at most `mostGrowth` times the instructions per
        item read (key, event) that the smaller one took. Work in proportion to the items
        stays about flat per item; work that grows with their square grows per item with
        their number. A failure gives both counts. */
    ::testing::AssertionResult perItemGrowsAtMost (const Reading& smaller, const Reading& larger, double mostGrowth);
}
