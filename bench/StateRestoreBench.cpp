// Restoring a host state: the time of setStateInformation for states of growing size.
// A restore is linear in the state's size when the time per kilobyte stays flat from
// the smallest to the largest state.
//
//   zw6_bench_state

#include "bench/BenchRunSupport.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
juce::MemoryBlock stateWithRows (int rows)
{
    juce::MemoryOutputStream text;
    text << "<ZW6II><Program Name=\"Bench\">";
    for (int i = 0; i < rows; ++i)
        text << "<Parameter ID=\"" << (i % 2 == 0 ? "sld_Volume" : "sld_Drive") << "\" Value=\""
             << juce::String ((double) (i % 1000) / 1000.0) << "\"/>";
    text << "</Program></ZW6II>";

    juce::MemoryOutputStream blob;
    blob.writeInt (0x21324356);
    blob.writeInt ((int) text.getDataSize() + 1);
    blob.write (text.getData(), text.getDataSize());
    blob.writeByte (0);
    return blob.getMemoryBlock();
}

double millisecondsToRestore (PluginProjectAudioProcessor& p, const juce::MemoryBlock& state)
{
    std::vector<double> times;
    for (int run = 0; run < 5; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        p.setStateInformation (state.getData(), (int) state.getSize());
        times.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }
    std::sort (times.begin(), times.end());
    return times[times.size() / 2];
}
} // namespace

int main()
{
    BenchRunSupport::TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    PluginProjectAudioProcessor p;

    std::printf ("%10s %12s %12s %14s\n", "rows", "kilobytes", "ms (median)", "ms per 100 kB");
    for (const int rows : { 147, 1000, 10000, 100000, 300000 })
    {
        const auto state = stateWithRows (rows);
        const double kb = (double) state.getSize() / 1024.0;
        const double ms = millisecondsToRestore (p, state);
        std::printf ("%10d %12.1f %12.2f %14.3f\n", rows, kb, ms, ms / kb * 100.0);
    }
    return 0;
}
