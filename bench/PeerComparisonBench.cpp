// The instrument side by side with the open tonewheel organ that Debian packages as
// "setbfree": both loaded as plug-ins through the framework's hosting (our VST3 bundle,
// its LV2 plug-in), fed the same MIDI in the same process, runs interleaved. Machines
// are noisy, so the figure that matters is the ratio of the two real-time factors.
//
//   zw6_bench_peer [--seconds S]
//
// When the peer is not installed the comparison is skipped and the program says so.

#include "bench/BenchRunSupport.h"
#include "bench/BenchWorkloads.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

using namespace BenchWorkloads;

namespace
{
constexpr double sampleRate = 44100.0;
constexpr const char* peerUri = "http://gareus.org/oss/lv2/b_synth";

using BenchRunSupport::threadCpuSeconds;

using BenchRunSupport::TemporaryHome;

std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormat& format, const juce::String& identifier, int blockSize)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, identifier);
    if (found.isEmpty())
        return nullptr;

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
    if (instance == nullptr)
        std::printf ("  could not load %s: %s\n", identifier.toRawUTF8(), error.toRawUTF8());
    return instance;
}

/** Plays the workload's keys, lets them settle, then renders the given time and returns
    the real-time factor on this thread's CPU time. */
double realTimeFactor (juce::AudioPluginInstance& plugin, Keys keys, int blockSize, double seconds)
{
    plugin.releaseResources();
    plugin.prepareToPlay (sampleRate, blockSize);

    const int channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels(), 2);
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    // The workload's keys go down once, during the settling blocks, and stay held for the
    // measured run, as a player holds them.
    auto renderBlocks = [&] (int blocks, const juce::MidiBuffer* events)
    {
        for (int b = 0; b < blocks; ++b)
        {
            midi.clear();
            if (events != nullptr)
                midi.addEvents (*events, 0, -1, 0);
            buffer.clear();
            plugin.processBlock (buffer, midi);
        }
    };

    auto ons = noteOns (keys);
    const int settleBlocks = juce::jmax (8, (int) (0.5 * sampleRate / blockSize));
    renderBlocks (settleBlocks, &ons);

    const int blocks = juce::jmax (1, (int) (seconds * sampleRate / blockSize));
    const double start = threadCpuSeconds();
    renderBlocks (blocks, nullptr);
    const double cpu = threadCpuSeconds() - start;
    if (buffer.getMagnitude (0, blockSize) <= 0.0f)
        std::printf ("  (%s was silent at the end of the run)\n", plugin.getName().toRawUTF8());

    // Release the keys so the next run starts from silence.
    juce::MidiBuffer offs;
    for (int channel = 1; channel <= 3; ++channel)
        offs.addEvent (juce::MidiMessage::allNotesOff (channel), 0);
    renderBlocks (2, &offs);

    return ((double) blocks * blockSize / sampleRate) / juce::jmax (1.0e-9, cpu);
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main (int argc, char** argv)
{
    TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juce;

    double seconds = 10.0;
    for (int i = 1; i + 1 < argc; i += 2)
        if (juce::String (argv[i]) == "--seconds")
            seconds = juce::jlimit (1.0, 3600.0, juce::String (argv[i + 1]).getDoubleValue());

    std::printf ("Side by side with the setBfree LV2 plug-in (both hosted as plug-ins, same MIDI, factory settings):\n");

    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;

    for (int blockSize : { 64, 512 })
    {
        auto ours = load (vst3, ZW6_VST3_BUNDLE, blockSize);
        if (ours == nullptr)
        {
            std::printf ("  the ZW6-II bundle did not load: %s\n", ZW6_VST3_BUNDLE);
            return 1;
        }

        auto peer = load (lv2, peerUri, blockSize);
        if (peer == nullptr)
        {
            std::printf ("  setBfree LV2 (%s) is not installed: comparison skipped (apt-get install setbfree)\n", peerUri);
            return 0;
        }

        for (auto keys : { Keys::chords, Keys::everyKey })
        {
            std::vector<double> ourFactors, peerFactors;
            for (int run = 0; run < 3; ++run)   // interleaved, so both meet the same machine load
            {
                ourFactors.push_back (realTimeFactor (*ours, keys, blockSize, seconds));
                peerFactors.push_back (realTimeFactor (*peer, keys, blockSize, seconds));
            }
            const double a = median (ourFactors), b = median (peerFactors);
            std::printf ("  %-32s block %3d: ZW6-II %7.1fx  setBfree %7.1fx  ratio %.2f\n",
                         keysName (keys), blockSize, a, b, a / b);
            std::fflush (stdout);
        }
    }
    return 0;
}
