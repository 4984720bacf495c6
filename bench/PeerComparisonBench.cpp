// The instrument side by side with the open tonewheel organ that Debian packages as
// "setbfree": both loaded as plug-ins through the framework's hosting (our VST3 bundle,
// its LV2 plug-in), fed the same MIDI in the same process. Each plug-in is prepared once
// per block size; the process stays on one core and the two run in turns, round after
// round, so both meet the same machine. Timings on this kind of machine vary a lot from
// core to core and minute to minute, so the figure that matters is the ratio of the two
// real-time factors within each round: its median and its spread are reported.
//
//   zw6_bench_peer [--seconds S] [--rounds N] [--warmup S] [--against BUNDLE]
//                  [--startup-rounds N] [--startup-only 1]
//
// First the start in a new process is compared (bundle load, first and later instance,
// each in fresh processes of this program; see StartupTiming.h), then the rendering.
//
// Before the rounds each plug-in renders some seconds of silence (--warmup, 15 by
// default), as an instance that has been open for a while: ours leaves a stage out once
// running it changes nothing, and the spring reverb at level 0 takes about 11 s to
// settle there.
//
// --against puts another build of our own VST3 bundle (a copy kept in a folder of its
// own, named ZW6-II.vst3) in the peer's place: the same in-turn rounds then measure a
// change to the instrument against the build before it.
//
// Run under callgrind (valgrind --tool=callgrind --collect-atstart=no), each measured run
// is collected and dumped on its own, labelled with plug-in, workload and block size, so
// that instruction counts, which do not depend on the core, stand beside the times
// (bench/run.sh does this).
//
// When the peer is not installed the comparison is skipped and the program says so.

#include "bench/BenchRunSupport.h"
#include "bench/BenchWorkloads.h"
#include "bench/StartupTiming.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sched.h>
#include <valgrind/callgrind.h>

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
    the real-time factor on this thread's CPU time. The plug-in was prepared once, when
    loaded; under callgrind the measured blocks are collected and dumped as `label`. */
double realTimeFactor (juce::AudioPluginInstance& plugin, Keys keys, int blockSize, double seconds, const juce::String& label)
{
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
    renderBlocks (1, &ons);
    renderBlocks (settleBlocks - 1, nullptr);

    const int blocks = juce::jmax (1, (int) (seconds * sampleRate / blockSize));
    // The probe-like workload changes its chord every two seconds while measured.
    const int blocksPerChord = juce::jmax (1, (int) (probeChordSeconds * sampleRate / blockSize));
    std::vector<juce::MidiBuffer> chordChanges;
    if (keys == Keys::probe)
        for (int c = 1; c <= blocks / blocksPerChord + 1; ++c)
            chordChanges.push_back (probeChordChange (c));

    CALLGRIND_ZERO_STATS;
    CALLGRIND_TOGGLE_COLLECT;   // on: the run starts with collection off
    const double start = threadCpuSeconds();
    for (int b = 0; b < blocks; ++b)
    {
        const bool change = keys == Keys::probe && b > 0 && b % blocksPerChord == 0;
        renderBlocks (1, change ? &chordChanges[(size_t) (b / blocksPerChord - 1)] : nullptr);
    }
    const double cpu = threadCpuSeconds() - start;
    CALLGRIND_TOGGLE_COLLECT;   // off again
    CALLGRIND_DUMP_STATS_AT (label.toRawUTF8());
    if (keys != Keys::none && buffer.getMagnitude (0, blockSize) <= 0.0f)
        std::printf ("  (%s was silent at the end of the run)\n", plugin.getName().toRawUTF8());

    // Release the keys and let the tails fade, so the next run starts from silence.
    juce::MidiBuffer offs;
    for (int channel = 1; channel <= 3; ++channel)
        offs.addEvent (juce::MidiMessage::allNotesOff (channel), 0);
    renderBlocks (1, &offs);
    renderBlocks (juce::jmax (2, (int) (0.2 * sampleRate / blockSize)), nullptr);

    return ((double) blocks * blockSize / sampleRate) / juce::jmax (1.0e-9, cpu);
}

/** Renders the given time of silence without MIDI. */
void warmUp (juce::AudioPluginInstance& plugin, int blockSize, double seconds)
{
    const int channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels(), 2);
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer none;
    for (int b = 0; b < (int) (seconds * sampleRate / blockSize); ++b)
    {
        buffer.clear();
        plugin.processBlock (buffer, none);
    }
}

/** Keeps the process on the core it runs on now, so that every run meets the same one. */
int pinToCurrentCore()
{
    const int cpu = sched_getcpu();
    if (cpu < 0)
        return -1;
    cpu_set_t set;
    CPU_ZERO (&set);
    CPU_SET (cpu, &set);
    return sched_setaffinity (0, sizeof (set), &set) == 0 ? cpu : -1;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main (int argc, char** argv)
{
    // A child of the start comparison: measures one start in this fresh process, in the
    // settings folder its parent prepared.
    if (argc >= 3 && juce::String (argv[1]) == "--startup-child")
    {
        juce::ScopedJuceInitialiser_GUI juce;
        const juce::String who (argv[2]), against (argc >= 4 ? argv[3] : "");
        if (who == "ours")
            return StartupTiming::runChild<juce::VST3PluginFormat> (ZW6_VST3_BUNDLE, sampleRate, 512);
        return against.isNotEmpty() ? StartupTiming::runChild<juce::VST3PluginFormat> (against, sampleRate, 512)
                                    : StartupTiming::runChild<juce::LV2PluginFormat> (peerUri, sampleRate, 512);
    }

    TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juce;

    const bool underCallgrind = RUNNING_ON_VALGRIND != 0;
    double seconds = underCallgrind ? 0.5 : 10.0;
    int rounds = underCallgrind ? 1 : 5;
    double warmup = 15.0;
    juce::String against;   // another build's VST3 bundle in the peer's place
    int startupRounds = underCallgrind ? 0 : 7;
    bool startupOnly = false;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option (argv[i]), value (argv[i + 1]);
        if (option == "--seconds")
            seconds = juce::jlimit (0.1, 3600.0, value.getDoubleValue());
        else if (option == "--rounds")
            rounds = juce::jlimit (1, 100, value.getIntValue());
        else if (option == "--warmup")
            warmup = juce::jlimit (0.0, 3600.0, value.getDoubleValue());
        else if (option == "--against")
            against = value;
        else if (option == "--startup-rounds")
            startupRounds = juce::jlimit (0, 100, value.getIntValue());
        else if (option == "--startup-only")
            startupOnly = value.getIntValue() != 0;
    }

    if (startupRounds > 0)
    {
        juce::LV2PluginFormat probe;
        juce::OwnedArray<juce::PluginDescription> found;
        if (against.isEmpty())
            probe.findAllTypesForFile (found, peerUri);
        if (against.isEmpty() && found.isEmpty())
        {
            std::printf ("setBfree LV2 (%s) is not installed: start comparison skipped (apt-get install setbfree)\n", peerUri);
        }
        else
        {
            const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
            StartupTiming::compare (startupRounds, against.isEmpty() ? "setBfree" : "other build", [&] (const char* who)
            {
                juce::StringArray arguments { self, "--startup-child", who };
                if (against.isNotEmpty())
                    arguments.add (against);
                return arguments;
            });
        }
        if (startupOnly)
            return 0;
    }

    const int core = pinToCurrentCore();
    std::printf ("Side by side with the setBfree LV2 plug-in (both hosted as plug-ins, same MIDI, factory settings),\n"
                 "%d rounds of %.1f s each, in turns%s, each plug-in warmed up with %.0f s of silence:\n", rounds, seconds,
                 core >= 0 ? (", pinned to core " + juce::String (core)).toRawUTF8() : "", warmup);

    const juce::String peerName = against.isEmpty() ? "setBfree" : "other build";
    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;

    for (int blockSize : { 64, 512 })
    {
        // Loaded and prepared once for this block size; never prepared again.
        auto ours = load (vst3, ZW6_VST3_BUNDLE, blockSize);
        if (ours == nullptr)
        {
            std::printf ("  the ZW6-II bundle did not load: %s\n", ZW6_VST3_BUNDLE);
            return 1;
        }

        auto peer = against.isNotEmpty() ? load (vst3, against, blockSize) : load (lv2, peerUri, blockSize);
        if (peer == nullptr)
        {
            std::printf ("  setBfree LV2 (%s) is not installed: comparison skipped (apt-get install setbfree)\n", peerUri);
            return 0;
        }
        ours->prepareToPlay (sampleRate, blockSize);
        peer->prepareToPlay (sampleRate, blockSize);
        warmUp (*ours, blockSize, warmup);
        warmUp (*peer, blockSize, warmup);

        for (auto keys : { Keys::probe, Keys::chords, Keys::everyKey, Keys::none })
        {
            const juce::String what = juce::String (keysName (keys)) + ", block " + juce::String (blockSize);
            std::vector<double> ourFactors, peerFactors, ratios;
            for (int round = 0; round < rounds; ++round)
            {
                // Alternate which goes first, so neither always meets a warmer cache.
                double a, b;
                if (round % 2 == 0)
                {
                    a = realTimeFactor (*ours, keys, blockSize, seconds, "ZW6-II: " + what);
                    b = realTimeFactor (*peer, keys, blockSize, seconds, peerName + ": " + what);
                }
                else
                {
                    b = realTimeFactor (*peer, keys, blockSize, seconds, peerName + ": " + what);
                    a = realTimeFactor (*ours, keys, blockSize, seconds, "ZW6-II: " + what);
                }
                ourFactors.push_back (a);
                peerFactors.push_back (b);
                ratios.push_back (a / b);
            }
            const auto [low, high] = std::minmax_element (ratios.begin(), ratios.end());
            std::printf ("  %-40s block %3d: ZW6-II %7.1fx  %s %7.1fx  ratio %.2f (rounds %.2f..%.2f)\n",
                         keysName (keys), blockSize, median (ourFactors), peerName.toRawUTF8(), median (peerFactors), median (ratios), *low, *high);
            std::fflush (stdout);
        }

        ours->releaseResources();
        peer->releaseResources();
    }
    return 0;
}
