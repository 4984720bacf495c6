// The MIDI file player keeps a file's tempo map whatever the host's block size and
// however playback got where it is: each note sounds at the time the map gives it (within
// a block), on the first play after loading, after a rewind, after a seek and in the
// offline render alike, and a stretch too crowded for the blocks' room delays only its
// own events: once they are through, the music is back on the map.

#include "ProcessorSupport.h"
#include "miditools/player/MidiFilePlayer.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

namespace
{
constexpr double rate = 44100.0;
// 120 bpm, 480 ticks per quarter note: 960 ticks a second, 45.9375 samples a tick.
constexpr int ticksPerSecond = 960;

/** The tempo at tick 0, as the recorder writes it; a note at `first` ticks and one at
    `second` ticks, each held a quarter note; `perTick` controllers on every tick before
    `crowdedUntil`. */
juce::MidiFile tuneWith (int first, int second, int perTick = 0, int crowdedUntil = 0)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    for (int tick = 0; tick < crowdedUntil; ++tick)
        for (int k = 0; k < perTick; ++k)
            track.addEvent (juce::MidiMessage::controllerEvent (1, 3, (tick + k) % 128), tick);
    for (int tick : { first, second })
        if (tick >= 0)
        {
            track.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), tick);
            track.addEvent (juce::MidiMessage::noteOff (1, 69), tick + 480);
        }
    track.updateMatchedPairs();
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    file.addTrack (track);
    return file;
}

/** A processor at the block size whose controllers move nothing and that is silent
    until a key sounds. */
void prepare (PluginProjectAudioProcessor& p, int blockSize)
{
    p.setRateAndBufferSizeDetails (rate, blockSize);
    p.prepareToPlay (rate, blockSize);
    p.setGlobalSetting ("ReceiveMidiCC", "0");
    parameterOf (p, "sld_Leakage").setValueNotifyingHost (0.0f);
    parameterOf (p, "sld_RotaryNoises").setValueNotifyingHost (0.0f);
}

/** The first sample at or after `from` louder than the threshold, -1 when none is. */
int firstSoundingSample (const juce::AudioBuffer<float>& b, int from, float threshold)
{
    for (int i = std::max (0, from); i < b.getNumSamples(); ++i)
        if (std::abs (b.getSample (0, i)) > threshold)
            return i;
    return -1;
}

/** Runs the processor for `seconds` in blocks of the size and keeps its output. */
juce::AudioBuffer<float> runFor (PluginProjectAudioProcessor& p, int blockSize, double seconds,
                                 const juce::MidiBuffer& hostMidiAtStart = {})
{
    const int total = (int) (seconds * rate) / blockSize * blockSize;
    juce::AudioBuffer<float> out (2, total);
    juce::AudioBuffer<float> block (2, blockSize);
    for (int start = 0; start < total; start += blockSize)
    {
        juce::MidiBuffer midi;
        if (start == 0)
            midi = hostMidiAtStart;
        block.clear();
        p.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, start, block, ch, 0, blockSize);
    }
    return out;
}

constexpr float liveThreshold = 1.0e-4f;
constexpr float wavThreshold = 4.0f / 32768.0f;

/** How long after its key is struck a note first passes the threshold: the organ's own
    onset, which every measurement below carries too. */
int onsetDelay (int blockSize, float threshold)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    prepare (p, blockSize);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
    return firstSoundingSample (runFor (p, blockSize, 0.2, midi), 0, threshold);
}

/** Where the map puts a tick, in samples from where playback started. */
int sampleOf (int tick, int fromTick = 0)
{
    return (int) std::llround ((tick - fromTick) * rate / ticksPerSecond);
}

struct Onsets
{
    int first = -1, second = -1;
};

/** Plays the file live after `setUp` has moved the player, with the seconds counted
    from the block where playback starts. */
Onsets playLive (const juce::MidiFile& file, int blockSize, double seconds, int secondFrom,
                 const std::function<void (PluginProjectAudioProcessor&)>& setUp = {})
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    prepare (p, blockSize);
    EXPECT_TRUE (p.midiFilePlayer->setSequence (file));
    if (setUp)
        setUp (p);
    p.midiFilePlayer->setPlaying (true);
    const auto out = runFor (p, blockSize, seconds);
    p.midiFilePlayer->setPlaying (false);
    return { firstSoundingSample (out, 0, liveThreshold), firstSoundingSample (out, secondFrom, liveThreshold) };
}

/** Renders the file offline in blocks of the size and measures the WAV. */
Onsets render (const juce::MidiFile& file, int blockSize, int secondFrom)
{
    CleanSettingsFolder clean;
    const auto target = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                            .getNonexistentChildFile ("zw6-tempo", ".wav", false);
    Onsets onsets;
    {
        PluginProjectAudioProcessor p;
        prepare (p, blockSize);
        EXPECT_TRUE (p.midiFilePlayer->setSequence (file));
        // Wherever playback stood, the render holds the whole file from its start.
        p.midiFilePlayer->setPlaying (true);
        runFor (p, blockSize, 0.3);
        EXPECT_TRUE (p.renderSessionToWav (juce::URL (target))) << p.getLastRenderError();

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (target.createInputStream().release(), true));
        if (reader != nullptr)
        {
            const int n = (int) reader->lengthInSamples;
            juce::AudioBuffer<float> audio (2, n);
            reader->read (&audio, 0, n, 0, true, true);
            onsets = { firstSoundingSample (audio, 0, wavThreshold), firstSoundingSample (audio, secondFrom, wavThreshold) };
        }
    }
    target.deleteFile();
    return onsets;
}
} // namespace

TEST (FilePlayerTempo, NotesSoundWhereTheTempoMapPutsThemHoweverPlaybackGotThere)
{
    // One second in, and a minute in: a tick length whose fraction was dropped would be
    // a second late or early by then.
    const int firstTick = ticksPerSecond, secondTick = 60 * ticksPerSecond;
    const auto file = tuneWith (firstTick, secondTick);
    const int secondFrom = sampleOf (secondTick) - (int) rate;
    const int length = secondTick + 480;

    for (int blockSize : { 64, 512, 4096 })
    {
        SCOPED_TRACE ("blocks of " + std::to_string (blockSize));
        const int liveDelay = onsetDelay (blockSize, liveThreshold);
        const int wavDelay = onsetDelay (blockSize, wavThreshold);
        ASSERT_GE (liveDelay, 0);
        ASSERT_GE (wavDelay, 0);

        struct Case
        {
            const char* name;
            std::function<void (PluginProjectAudioProcessor&)> setUp;
            int fromTick;
        };
        const Case cases[] = {
            { "the first play after loading", {}, 0 },
            { "a play after a rewind", [blockSize] (PluginProjectAudioProcessor& p)
              {
                  p.midiFilePlayer->setPlaying (true);
                  runFor (p, blockSize, 0.37);
                  p.midiFilePlayer->setPlaying (false);
                  p.midiFilePlayer->setPlaying (false);
              }, 0 },
            { "a play after a seek to a quarter", [blockSize] (PluginProjectAudioProcessor& p)
              {
                  p.midiFilePlayer->setPlaying (true);
                  runFor (p, blockSize, 0.2);
                  p.midiFilePlayer->setPosition (0.25f);
              }, (int) ((float) length * 0.25f) },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            const auto onsets = playLive (file, blockSize, 61.0 - c.fromTick / (double) ticksPerSecond,
                                          secondFrom - sampleOf (c.fromTick), c.setUp);
            if (c.fromTick < firstTick)
                EXPECT_NEAR (onsets.first, sampleOf (firstTick, c.fromTick) + liveDelay, blockSize);
            EXPECT_NEAR (onsets.second, sampleOf (secondTick, c.fromTick) + liveDelay, blockSize);
        }

        SCOPED_TRACE ("the offline render");
        const auto rendered = render (file, blockSize, secondFrom);
        EXPECT_NEAR (rendered.first, sampleOf (firstTick) + wavDelay, blockSize);
        EXPECT_NEAR (rendered.second, sampleOf (secondTick) + wavDelay, blockSize);
    }
}

TEST (FilePlayerTempo, AfterACrowdedSecondTheMusicIsBackOnTheMapForEveryBlockSize)
{
    // Controllers on every tick of the first second, then a note two seconds in: the
    // controllers may come late where a block's room does not hold them, the note may
    // not, live or rendered.
    for (int perTick : { 4, 16, 64 })   // 3,840, 15,360 and 61,440 events a second
    {
        const auto file = tuneWith (-1, 2 * ticksPerSecond, perTick, ticksPerSecond);
        for (int blockSize : { 64, 256, 1024, 2048, 4096 })
        {
            SCOPED_TRACE (std::to_string (perTick * ticksPerSecond) + " events a second, blocks of " + std::to_string (blockSize));
            const int expected = sampleOf (2 * ticksPerSecond);
            EXPECT_NEAR (playLive (file, blockSize, 2.5, 0).first, expected + onsetDelay (blockSize, liveThreshold), blockSize);
            EXPECT_NEAR (render (file, blockSize, 0).first, expected + onsetDelay (blockSize, wavThreshold), blockSize);
        }
    }
}
