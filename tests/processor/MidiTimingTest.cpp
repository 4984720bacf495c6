// MIDI events take effect at their own sample: the same MIDI played through blocks of
// any size gives the same output, sample for sample.

#include "ProcessorSupport.h"
#include "engine/chain/OrganSignalChain.h"
#include "miditools/player/MidiFilePlayer.h"

#include <gtest/gtest.h>

namespace
{
struct TimedEvent
{
    int position;   // host samples from the start of the render
    juce::MidiMessage message;
};

/** Plays `events` through blocks of `blockSize` samples of a fresh processor and
    returns `length` samples of its main output. */
juce::AudioBuffer<float> play (double rate, int blockSize, int length, const std::vector<TimedEvent>& events,
                               int sustainFunction = 1)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    p.setRateAndBufferSizeDetails (rate, blockSize);
    p.prepareToPlay (rate, blockSize);
    p.sustainPedalFunction = sustainFunction;
    // Silence before the first key: no leakage, no motor noise.
    parameterOf (p, "sld_Leakage").setValueNotifyingHost (0.0f);
    parameterOf (p, "sld_RotaryNoises").setValueNotifyingHost (0.0f);

    juce::AudioBuffer<float> out (2, length);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += blockSize)
    {
        midi.clear();
        for (const auto& e : events)
            if (e.position >= start && e.position < start + blockSize)
                midi.addEvent (e.message, e.position - start);
        block.clear();
        p.processBlock (block, midi);
        const int n = juce::jmin (blockSize, length - start);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, start, block, ch, 0, n);
    }
    return out;
}

int firstSoundingSample (const juce::AudioBuffer<float>& b, int from = 0)
{
    for (int i = from; i < b.getNumSamples(); ++i)
        if (std::abs (b.getSample (0, i)) > 1.0e-4f)
            return i;
    return -1;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float d = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            d = std::max (d, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return d;
}

const double rates[] = { 44100.0, 48000.0, 96000.0 };
const int blockSizes[] = { 32, 64, 512, 1024, 4096 };
} // namespace

TEST (MidiTiming, ANoteStartsAtItsOwnSampleForEveryBlockSize)
{
    for (double rate : rates)
    {
        const int group = rate > 48000.0 ? 2 : 1;   // host samples per engine sample
        const int notePosition = 3001;              // inside a block for every size
        const std::vector<TimedEvent> events { { notePosition, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } };
        const int length = 8192;

        const auto reference = play (rate, 32, length, events);
        const int onset = firstSoundingSample (reference);
        ASSERT_GE (onset, notePosition - (group - 1)) << rate;
        ASSERT_LT (onset, notePosition + (int) (0.02 * rate)) << rate;

        for (int blockSize : blockSizes)
        {
            const auto output = play (rate, blockSize, length, events);
            EXPECT_NEAR (firstSoundingSample (output), onset, group - 1) << rate << " Hz, blocks of " << blockSize;
            EXPECT_LE (largestDifference (output, reference), 1.0e-6f) << rate << " Hz, blocks of " << blockSize;
        }
    }
}

TEST (MidiTiming, NoteOffsPedalsAndControllersKeepTheirPositions)
{
    // Upper sustain on the pedal: the key is released under the pedal, and the note ends
    // with the pedal's release; the volume controller moves in between.
    const std::vector<TimedEvent> events {
        { 701, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
        { 701, juce::MidiMessage::noteOn (3, 36, (juce::uint8) 100) },
        { 1999, juce::MidiMessage::controllerEvent (1, 64, 127) },
        { 2603, juce::MidiMessage::noteOff (1, 60) },
        { 3333, juce::MidiMessage::controllerEvent (1, 7, 40) },
        { 4111, juce::MidiMessage::controllerEvent (1, 64, 0) },
        { 5005, juce::MidiMessage::noteOff (3, 36) },
        { 5917, juce::MidiMessage::noteOn (2, 67, (juce::uint8) 100) },
        { 6001, juce::MidiMessage::controllerEvent (1, 7, 127) },
        { 6789, juce::MidiMessage::noteOn (2, 67, (juce::uint8) 0) },
    };
    const int length = 8192;

    for (double rate : rates)
    {
        const auto reference = play (rate, 32, length, events, 4);
        for (int blockSize : blockSizes)
        {
            if (blockSize == 32)
                continue;
            EXPECT_LE (largestDifference (play (rate, blockSize, length, events, 4), reference), 1.0e-6f)
                << rate << " Hz, blocks of " << blockSize;
        }
    }

    // Each audible event really changes the sound where it stands: moving it by a few
    // samples changes the output. (The pedal's press and the key released under it are
    // heard only through the pedal's release.)
    const auto reference = play (44100.0, 512, length, events, 4);
    for (size_t moved : { 0u, 1u, 4u, 5u, 6u, 7u, 8u, 9u })
    {
        auto shifted = events;
        shifted[moved].position += 3;
        EXPECT_GT (largestDifference (play (44100.0, 512, length, shifted, 4), reference), 1.0e-6f)
            << "event " << moved << " at " << events[moved].position;
    }
}

TEST (MidiTiming, TheFilePlayerIsIndependentOfTheBlockSize)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    track.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 7);
    track.addEvent (juce::MidiMessage::noteOn (3, 40, (juce::uint8) 100), 23);
    track.addEvent (juce::MidiMessage::noteOff (1, 64), 61);
    track.addEvent (juce::MidiMessage::noteOff (3, 40), 97);
    track.updateMatchedPairs();
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    file.addTrack (track);

    auto playFile = [&file] (double rate, int blockSize, int length)
    {
        CleanSettingsFolder clean;
        PluginProjectAudioProcessor p;
        p.setRateAndBufferSizeDetails (rate, blockSize);
        p.prepareToPlay (rate, blockSize);
        parameterOf (p, "sld_Leakage").setValueNotifyingHost (0.0f);
        parameterOf (p, "sld_RotaryNoises").setValueNotifyingHost (0.0f);
        EXPECT_TRUE (p.midiFilePlayer->setSequence (file));
        p.midiFilePlayer->setPlaying (true);

        juce::AudioBuffer<float> out (2, length), block (2, blockSize);
        juce::MidiBuffer midi;
        for (int start = 0; start < length; start += blockSize)
        {
            midi.clear();
            block.clear();
            p.processBlock (block, midi);
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, start, block, ch, 0, juce::jmin (blockSize, length - start));
        }
        return out;
    };

    for (double rate : { 44100.0, 96000.0 })
    {
        const int length = (int) (rate * 0.15);
        const auto reference = playFile (rate, 32, length);
        // Tick 7 at 120 bpm and 480 ticks per quarter note.
        const int firstTick = (int) (7 * rate * (0.5 / 480.0));
        EXPECT_GE (firstSoundingSample (reference), firstTick - 2) << rate;
        for (int blockSize : { 64, 1024, 4096 })
            EXPECT_LE (largestDifference (playFile (rate, blockSize, length), reference), 1.0e-6f)
                << rate << " Hz, blocks of " << blockSize;
    }
}
