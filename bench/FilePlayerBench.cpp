// What the MIDI file player costs the audio thread with the worst files we know: 8,192
// and 32,767 tracks at one microsecond per quarter note, every tick due at once and each
// walking every track. Blocks of 1, 16, 64, 512 and 4,096 samples play the same stretch
// of time. The figures are CPU time against the time played: the mean over the run and
// the worst stretch (a block of 512 samples or more, or the shorter blocks that make up
// 512 samples: the clock is read once a stretch), through the processor as a host calls
// it (at 44100 Hz) and for the player alone. The organ's own blocks, with nothing
// playing, are measured beside them, and the player's share through the processor is
// the difference of the means. The goal: the player's share no larger in short blocks
// than in blocks of 512, and the worst stretch under a quarter of its duration.
//
//   zw6_bench_fileplayer [--periods N]   (N stretches of 512 samples, 400 by default)

#include "bench/BenchRunSupport.h"
#include "miditools/player/MidiFilePlayer.h"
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
constexpr int window = 512;

struct Figures
{
    double mean = 0.0, worst = 0.0;   // shares of the time played
};

/** CPU time of `samples` samples played in blocks of `blockSize`, read once for each
    stretch of at least 512 samples (the clock's own cost would swamp a block of one). */
Figures measure (long samples, int blockSize, const std::function<void()>& block)
{
    Figures f;
    double total = 0.0;
    const int blocksPerStretch = std::max (1, window / blockSize);

    for (long done = 0; done < samples;)
    {
        const double start = BenchRunSupport::threadCpuSeconds();
        for (int b = 0; b < blocksPerStretch; ++b)
            block();
        const double spent = BenchRunSupport::threadCpuSeconds() - start;
        const long played = (long) blocksPerStretch * blockSize;
        total += spent;
        done += played;
        f.worst = std::max (f.worst, spent / (played / sampleRate));
    }

    f.mean = total / (samples / sampleRate);
    return f;
}

void report (const char* what, const Figures& f)
{
    std::printf ("    %-34s mean %6.1f %%   worst stretch %6.1f %%\n", what, 100.0 * f.mean, 100.0 * f.worst);
}
} // namespace

int main (int argc, char** argv)
{
    long periods = 400;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp (argv[i], "--periods") == 0)
            periods = std::max (1, std::atoi (argv[i + 1]));

    BenchRunSupport::TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    const long samples = periods * window;

    for (int numTracks : { 8192, 32767 })
    {
        const auto file = crowdedTracksFile (numTracks);
        std::printf ("MIDI file player, %d tracks at 1 us per quarter note, %ld samples in each block size:\n", numTracks,
                     samples);

        for (int blockSize : { 1, 16, 64, 512, 4096 })
        {
            std::printf ("  blocks of %d:\n", blockSize);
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

            const auto idle = measure (samples, blockSize, hostBlock);
            report ("the organ, nothing playing", idle);
            processor.midiFilePlayer->setSequence (file);
            processor.midiFilePlayer->setPlaying (true);
            const auto playing = measure (samples, blockSize, hostBlock);
            report ("the organ with the file playing", playing);
            std::printf ("    %-34s mean %6.1f %%\n", "the player's share", 100.0 * (playing.mean - idle.mean));
            processor.releaseResources();

            MidiFilePlayer player;
            player.prepare (sampleRate);
            int handedOver = 0;
            player.onMidiEvent = [&handedOver] (const juce::uint8*, int) { ++handedOver; };
            player.setSequence (file);
            player.setPlaying (true);
            report ("the player alone", measure (samples, blockSize, [&]
            {
                player.beginBlock (blockSize);
                for (int i = 0; i < blockSize; ++i)
                    player.processSample();
            }));
            std::printf ("    %-34s %d events handed over, tick %d of %d\n", "", handedOver, player.getCurrentTick(),
                         player.getLength());
        }
    }
    return 0;
}
