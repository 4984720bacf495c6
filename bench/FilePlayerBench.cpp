// What the MIDI file player costs the audio thread with the worst file we know: 8,192
// tracks at one microsecond per quarter note, every tick due at once and each walking
// every track. The figure is the CPU time of the worst block, and of the average one,
// against the block's duration, through the processor as a host calls it (at 44100 Hz)
// and for the player alone; the organ's own block, with nothing playing, is measured
// beside it. The goal: the player's worst block under a quarter of the block's duration
// at 512 samples.
//
//   zw6_bench_fileplayer [--blocks N]

#include "bench/BenchRunSupport.h"
#include "miditools/MidiFilePlayer.h"
#include "processor/PluginProcessor.h"
#include "tests/support/CrowdedTracksFile.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

namespace
{
constexpr double sampleRate = 44100.0;

struct Figures
{
    double worst = 0.0, mean = 0.0;
};

/** CPU seconds of each of `blocks` calls of `block`. */
Figures measure (int blocks, const std::function<void()>& block)
{
    Figures f;
    for (int b = 0; b < blocks; ++b)
    {
        const double start = BenchRunSupport::threadCpuSeconds();
        block();
        const double spent = BenchRunSupport::threadCpuSeconds() - start;
        f.worst = std::max (f.worst, spent);
        f.mean += spent / blocks;
    }
    return f;
}

void report (const char* what, int blockSize, const Figures& f)
{
    const double duration = blockSize / sampleRate;
    std::printf ("  %-44s blocks of %4d: worst %8.3f ms (%5.1f %% of the block), mean %8.3f ms (%5.1f %%)\n", what,
                 blockSize, 1000.0 * f.worst, 100.0 * f.worst / duration, 1000.0 * f.mean, 100.0 * f.mean / duration);
}
} // namespace

int main (int argc, char** argv)
{
    int blocks = 400;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp (argv[i], "--blocks") == 0)
            blocks = std::max (1, std::atoi (argv[i + 1]));

    BenchRunSupport::TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    const auto file = crowdedTracksFile (8192);

    std::printf ("MIDI file player, 8,192 tracks at 1 us per quarter note (%d blocks each):\n", blocks);
    for (int blockSize : { 64, 512, 4096 })
    {
        PluginProjectAudioProcessor processor;
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        juce::AudioBuffer<float> audio (2, blockSize);
        juce::MidiBuffer midi;
        auto hostBlock = [&]
        {
            audio.clear();
            midi.clear();
            processor.processBlock (audio, midi);
        };

        report ("the organ, nothing playing", blockSize, measure (blocks, hostBlock));
        processor.midiFilePlayer->setSequence (file);
        processor.midiFilePlayer->setPlaying (true);
        report ("the organ with the file playing", blockSize, measure (blocks, hostBlock));
        processor.releaseResources();

        MidiFilePlayer player;
        player.prepare (sampleRate);
        int handedOver = 0;
        player.onMidiEvent = [&handedOver] (const juce::uint8*, int) { ++handedOver; };
        player.setSequence (file);
        player.setPlaying (true);
        report ("the player alone", blockSize, measure (blocks, [&]
        {
            player.beginBlock (blockSize);
            for (int i = 0; i < blockSize; ++i)
                player.processSample();
        }));
        std::printf ("  %-44s %d events handed over, tick %d of %d\n", "", handedOver, player.getCurrentTick(), player.getLength());
    }
    return 0;
}
