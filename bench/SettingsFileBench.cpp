// The settings files: the time to read one, to save it, and (the global settings) to
// take in another instance's write before saving, for files of growing numbers of keys.
// The work is linear (times the logarithm of the keys) when the time per 1,000 keys stays
// about flat from the smallest file to the largest.
//
// "merge ms" is a round of two instances each saving after the other wrote; "take in ms"
// is one such save alone: the file another instance wrote read and merged with the keys
// held, and the result written. Times are of the wall clock, but for "take in cpu ms":
// the same save in the processor time of its thread, without the wait for the disk to
// hold the file (which grows with the file on any disk) and less of the other load on
// the machine. Its growth from 10,000 to 100,000 keys is printed last.
//
//   zw6_bench_settings

#include "bench/BenchRunSupport.h"
#include "core/files/SettingsFile.h"
#include "processor/SharedSettingsFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
juce::String keyOf (int i)
{
    return "Key" + juce::String (i).paddedLeft ('0', 6);
}

void writeFile (const juce::File& file, int keys)
{
    juce::MemoryOutputStream text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n";
    for (int i = 0; i < keys; ++i)
        text << "  <VALUE name=\"" << keyOf (i) << "\" val=\"a value of some length, " << i << "\"/>\n";
    text << "</PROPERTIES>\n";
    file.replaceWithText (text.toString());
}

enum class Clock { wall, thread };

/** The median of five runs, each after its preparation (which is not timed). */
double medianMilliseconds (const std::function<void()>& run, const std::function<void()>& prepare = {},
                           Clock clock = Clock::wall)
{
    const auto now = [clock]
    {
        return clock == Clock::thread ? 1000.0 * BenchRunSupport::threadCpuSeconds()
                                      : std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count();
    };

    std::vector<double> times;
    for (int round = 0; round < 5; ++round)
    {
        if (prepare)
            prepare();
        const auto start = now();
        run();
        times.push_back (now() - start);
    }
    std::sort (times.begin(), times.end());
    return times[times.size() / 2];
}
} // namespace

int main()
{
    BenchRunSupport::TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File (home.folder);
    const auto file = folder.getChildFile ("bench.settings");

    std::printf ("%8s %10s %10s %10s %10s %12s %16s %18s\n", "keys", "kilobytes", "read ms", "save ms", "merge ms", "take in ms",
                 "take in cpu ms", "read+save ms/1000");
    double takeInAt10000 = 0.0, takeInAt100000 = 0.0;
    for (const int keys : { 1000, 10000, 100000 })
    {
        writeFile (file, keys);
        const double kb = (double) file.getSize() / 1024.0;

        const double read = medianMilliseconds ([&] { UserFiles::SettingsFile settings (file, -1); });

        UserFiles::SettingsFile settings (file, -1);
        const double save = medianMilliseconds ([&] { settings.save(); });

        // Another instance wrote a key since this one read the file: the save takes in
        // every key of the file first.
        juce::PropertiesFile::Options options;
        options.millisecondsBeforeSaving = -1;
        SharedSettingsFile mine (file, options), theirs (file, options);
        int round = 0;
        const double merge = medianMilliseconds ([&]
        {
            theirs.setSharedValue (keyOf (1), juce::String (++round));
            theirs.saveShared();
            mine.setSharedValue (keyOf (2), juce::String (round));
            mine.saveShared();
        });

        // One save of this instance after the other one wrote: what taking in costs.
        const auto afterTheirWrite = [&]
        {
            theirs.setSharedValue (keyOf (1), juce::String (++round));
            theirs.saveShared();
            mine.setSharedValue (keyOf (2), juce::String (round));
        };
        const double takeIn = medianMilliseconds ([&] { mine.saveShared(); }, afterTheirWrite);
        const double takeInCpu = medianMilliseconds ([&] { mine.saveShared(); }, afterTheirWrite, Clock::thread);

        if (keys == 10000)
            takeInAt10000 = takeInCpu;
        if (keys == 100000)
            takeInAt100000 = takeInCpu;
        std::printf ("%8d %10.1f %10.2f %10.2f %10.2f %12.2f %16.2f %18.3f\n", keys, kb, read, save, merge, takeIn, takeInCpu,
                     (read + save) / keys * 1000.0);
    }

    std::printf ("taking in 100,000 keys takes %.2f times the processor time of 10,000\n", takeInAt100000 / takeInAt10000);
    return 0;
}
