// The MIDI file player keeps a file's tempo whatever the host's block size: a stretch
// crowded with controllers does not push the music after it later, neither live nor in
// the offline render (which renders in the host's block size).

#include "ProcessorSupport.h"
#include "miditools/MidiFilePlayer.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
/** One second (960 ticks at 120 bpm and 480 ticks per quarter note) with `perTick`
    controllers on every tick, then a note on tick 960, released a quarter note later. */
juce::MidiFile crowdedSecondThenANote (int perTick)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    for (int tick = 0; tick < 960; ++tick)
        for (int k = 0; k < perTick; ++k)
            track.addEvent (juce::MidiMessage::controllerEvent (1, 3, (tick + k) % 128), tick);
    track.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 960);
    track.addEvent (juce::MidiMessage::noteOff (1, 69), 1200);
    track.updateMatchedPairs();
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    file.addTrack (track);
    return file;
}

constexpr double rate = 44100.0;
// Tick 960 falls due after 961 ticks of 45 samples (45.9375 truncated): its note is
// routed before host sample 43245, 0.98 s into the file.
constexpr int noteSample = 961 * 45;

/** A processor at the block size, silent until a key sounds, whose controllers move
    nothing: only the player's hand-over of them costs anything. */
void prepare (PluginProjectAudioProcessor& p, int blockSize)
{
    p.setRateAndBufferSizeDetails (rate, blockSize);
    p.prepareToPlay (rate, blockSize);
    p.setGlobalSetting ("ReceiveMidiCC", "0");
    parameterOf (p, "sld_Leakage").setValueNotifyingHost (0.0f);
    parameterOf (p, "sld_RotaryNoises").setValueNotifyingHost (0.0f);
}

int firstSoundingSample (const juce::AudioBuffer<float>& b, float threshold)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
        if (std::abs (b.getSample (0, i)) > threshold)
            return i;
    return -1;
}

/** Where the note starts when the file plays live in blocks of the size. */
int liveOnset (int blockSize, int perTick)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    prepare (p, blockSize);
    EXPECT_TRUE (p.midiFilePlayer->setSequence (crowdedSecondThenANote (perTick)));
    p.midiFilePlayer->setPlaying (true);

    // Up to seconds after the note's place, to find it however late it comes.
    const int length = (int) (7.0 * rate);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    int onset = -1;
    for (int start = 0; start < length && onset < 0; start += blockSize)
    {
        midi.clear();
        block.clear();
        p.processBlock (block, midi);
        if (const int i = firstSoundingSample (block, 1.0e-4f); i >= 0)
            onset = start + i;
    }
    p.midiFilePlayer->setPlaying (false);
    return onset;
}

/** Where the note starts in the WAV file the offline render writes in blocks of the size. */
int renderedOnset (int blockSize, int perTick)
{
    CleanSettingsFolder clean;
    const auto target = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                            .getNonexistentChildFile ("zw6-tempo", ".wav", false);
    int onset = -1;
    {
        PluginProjectAudioProcessor p;
        prepare (p, blockSize);
        EXPECT_TRUE (p.midiFilePlayer->setSequence (crowdedSecondThenANote (perTick)));
        EXPECT_TRUE (p.renderSessionToWav (juce::URL (target))) << p.getLastRenderError();

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (target.createInputStream().release(), true));
        if (reader != nullptr)
        {
            const int n = (int) reader->lengthInSamples;
            juce::AudioBuffer<float> audio (2, n);
            reader->read (&audio, 0, n, 0, true, true);
            onset = firstSoundingSample (audio, 4.0f / 32768.0f);
        }
    }
    target.deleteFile();
    return onset;
}

const int blockSizes[] = { 64, 256, 1024, 2048, 4096 };
// Controllers per tick: none, then 3,840, 7,680 and 15,360 events a second.
const int densities[] = { 0, 4, 8, 16 };
} // namespace

TEST (FilePlayerTempo, ANoteAfterACrowdedSecondComesAtItsOwnSampleLiveForEveryBlockSize)
{
    const int reference = liveOnset (64, 0);
    ASSERT_GE (reference, noteSample);
    ASSERT_LT (reference, noteSample + (int) (0.03 * rate)) << "the note sounds as it falls due";

    for (int perTick : densities)
        for (int blockSize : blockSizes)
        {
            const int onset = liveOnset (blockSize, perTick);
            EXPECT_EQ (onset, reference) << perTick * 960 << " events a second, blocks of " << blockSize << ": the note at "
                                         << onset / rate << " s, where it belongs " << reference / rate << " s";
        }
}

TEST (FilePlayerTempo, ANoteAfterACrowdedSecondComesAtItsOwnSampleInTheRenderForEveryBlockSize)
{
    const int reference = renderedOnset (64, 0);
    ASSERT_GE (reference, noteSample);
    ASSERT_LT (reference, noteSample + (int) (0.03 * rate)) << "the note sounds as it falls due";

    for (int perTick : densities)
        for (int blockSize : blockSizes)
        {
            const int onset = renderedOnset (blockSize, perTick);
            EXPECT_EQ (onset, reference) << perTick * 960 << " events a second, blocks of " << blockSize << ": the note at "
                                         << onset / rate << " s, where it belongs " << reference / rate << " s";
        }
}
