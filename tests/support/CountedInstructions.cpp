/*
 * Runs the cost probe under callgrind with collection off at start, so only what the probe turns
 * on is counted, then pairs each line the probe prints with the total in that file's numbered
 * dump. The dumps and valgrind's log go to a fresh temporary folder, removed only after a full
 * success. perItemGrowsAtMost then compares the instructions per item read of two such readings.
 */
#include "support/CountedInstructions.h"

namespace CountedInstructions
{
namespace
{
    /** The instructions a callgrind dump holds: its "totals:" (or "summary:") line. */
    bool instructionsOf (const juce::File& dump, std::uint64_t& instructions)
    {
        // The first totals or summary line wins; a dump without one is refused.
        for (const auto& line : juce::StringArray::fromLines (dump.loadFileAsString()))
            if (line.startsWith ("totals:") || line.startsWith ("summary:"))
            {
                // The figure is the first word after the colon: "totals: 123456 7" gives 123456.
                const auto figure = line.fromFirstOccurrenceOf (":", false, false).trim().upToFirstOccurrenceOf (" ", false, false);
                // An empty or non-numeric figure fails rather than reading as zero.
                if (figure.isEmpty() || ! figure.containsOnly ("0123456789"))
                    return false;
                instructions = (std::uint64_t) figure.getLargeIntValue();
                return true;
            }
        return false;
    }
}

::testing::AssertionResult count (const char* kind, const std::vector<juce::File>& files, std::vector<Reading>& readings)
{
    readings.clear();
    // The name is not yet in use, so the folder starts with no dumps in it.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zw6-callgrind", {}, false);
    if (! folder.createDirectory())
        return ::testing::AssertionFailure() << "no folder for callgrind's files";

    const auto out = folder.getChildFile ("reading.out");
    const auto log = folder.getChildFile ("valgrind.log");
    juce::StringArray args { "valgrind", "--tool=callgrind", "--instr-atstart=no", "--collect-atstart=no",
                             "--callgrind-out-file=" + out.getFullPathName(), "--log-file=" + log.getFullPathName(),
                             ZW6_COST_PROBE, kind };
    for (const auto& f : files)
        args.add (f.getFullPathName());

    // Bounded by the clock: callgrind runs the probe some fifty times slower than it runs
    // alone, and a busy machine slower still, but a reading of seconds never takes this.
    constexpr int boundMs = 300000;
    juce::ChildProcess probe;
    if (! probe.start (args, juce::ChildProcess::wantStdOut))
        return ::testing::AssertionFailure() << "valgrind did not start (tools/setup.sh installs it)";
    if (! probe.waitForProcessToFinish (boundMs))
    {
        probe.kill();
        return ::testing::AssertionFailure() << "the readings under callgrind did not end within " << boundMs / 1000 << " s";
    }

    const auto printed = juce::StringArray::fromLines (probe.readAllProcessOutput().trim());
    const auto exitCode = probe.getExitCode();
    // Any exit code other than 0, or a count of printed lines other than the number of files,
    // fails with the output and valgrind's log.
    if (exitCode != 0 || printed.size() != (int) files.size())
        return ::testing::AssertionFailure() << "the probe under callgrind ended with " << (int) exitCode << ", printing:\n"
                                             << printed.joinIntoString ("\n") << "\nvalgrind:\n" << log.loadFileAsString();

    // The dumps of the readings are numbered in their order; the last, made at the end of
    // the program, holds nothing counted.
    for (int i = 0; i < (int) files.size(); ++i)
    {
        Reading reading;
        reading.read = printed[i].getLargeIntValue();
        // Dumps are numbered from 1: the first file's dump is reading.out.1.
        const auto dump = folder.getChildFile ("reading.out." + juce::String (i + 1));
        if (! instructionsOf (dump, reading.instructions))
            return ::testing::AssertionFailure() << "no count in callgrind's dump " << dump.getFullPathName() << ":\n"
                                                 << dump.loadFileAsString().substring (0, 2000);
        readings.push_back (reading);
    }

    // Every failure returns before this, leaving the folder in place.
    folder.deleteRecursively();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult perItemGrowsAtMost (const Reading& smaller, const Reading& larger, double mostGrowth)
{
    // Zero, or the -1 of a refused file, would divide by zero or give a meaningless count per
    // item.
    if (smaller.read <= 0 || larger.read <= 0)
        return ::testing::AssertionFailure() << "a reading read nothing (" << smaller.read << ", " << larger.read << ")";

    const auto perItem = [] (const Reading& r) { return (double) r.instructions / (double) r.read; };
    // For example, 2,000,000 instructions for 1,000 items is 2,000 each, and 60,000,000 for 10,000
    // is 6,000 each: a growth of 3.
    const auto growth = perItem (larger) / perItem (smaller);
    // Both counts go into the message, whether the check passes or fails.
    auto result = growth <= mostGrowth ? ::testing::AssertionSuccess() : ::testing::AssertionFailure();
    return result << smaller.instructions << " instructions for " << smaller.read << " read, " << larger.instructions << " for "
                  << larger.read << ": " << growth << " times as many for each (at most " << mostGrowth << ")";
}
}
