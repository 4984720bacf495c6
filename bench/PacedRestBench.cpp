// The processor at rest, paced as a sound server paces it: a block of 256 frames every
// 5.33 ms (48 kHz), the thread asleep in between, so that each block starts with what
// the rest of the machine left in the caches. Prints the thread's CPU time per block
// (median and mean over the run): a change to what a resting block touches shows here,
// where a tight loop of blocks would keep everything cached.
//
//   zw6_bench_paced [--seconds S] [--unpaced 1] [--evict KB]
//
// --unpaced 1 renders the blocks one after another without sleeping, for the cost with
// warm caches beside it. --evict KB reads and writes that much memory of its own before
// each block (without sleeping): the caches left cold the same way every block, so that
// two builds compare on one core without the noise of what else ran there.

#include "bench/BenchRunSupport.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

namespace
{
double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}
} // namespace

int main (int argc, char** argv)
{
    BenchRunSupport::TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juce;

    double seconds = 20.0;
    bool paced = true;
    std::size_t evictBytes = 0;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option (argv[i]), value (argv[i + 1]);
        if (option == "--seconds")
            seconds = juce::jlimit (1.0, 3600.0, value.getDoubleValue());
        else if (option == "--unpaced")
            paced = value.getIntValue() == 0;
        else if (option == "--evict")
            evictBytes = (std::size_t) juce::jlimit (0, 1 << 20, value.getIntValue()) * 1024;
    }
    if (evictBytes > 0)
        paced = false;
    std::vector<std::uint8_t> evictee (evictBytes, 1);

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
    PluginProjectAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    // Settled first: the switches behind the output fader, the spring reverb's rest.
    for (int b = 0; b < (int) (12.0 * sampleRate / blockSize); ++b)
        processor.processBlock (buffer, midi);

    const auto period = std::chrono::nanoseconds ((long long) (1.0e9 * blockSize / sampleRate));
    const int blocks = (int) (seconds * sampleRate / blockSize);
    std::vector<double> times;
    times.reserve ((std::size_t) blocks);
    auto next = std::chrono::steady_clock::now();
    for (int b = 0; b < blocks; ++b)
    {
        next += period;
        if (paced)
            std::this_thread::sleep_until (next);
        // One write per cache line takes each line from whatever held it.
        for (std::size_t i = 0; i < evictee.size(); i += 64)
            evictee[i] = (std::uint8_t) (evictee[i] + 1);
        midi.clear();
        const double start = threadSeconds();
        processor.processBlock (buffer, midi);
        times.push_back (threadSeconds() - start);
    }

    double sum = 0.0;
    for (const double t : times)
        sum += t;
    std::sort (times.begin(), times.end());
    std::printf ("%s resting blocks (%d of %d frames at %.0f Hz): median %.1f us, mean %.1f us, "
                 "10th percentile %.1f us, 90th %.1f us\n",
                 evictBytes > 0 ? "Evicted" : paced ? "Paced" : "Unpaced", blocks, blockSize, sampleRate, times[times.size() / 2] * 1.0e6, sum / (double) times.size() * 1.0e6,
                 times[times.size() / 10] * 1.0e6, times[times.size() * 9 / 10] * 1.0e6);
    return 0;
}
