/*
 * Tests the processor's render of its loaded MIDI sequence into a WAV file. Each test builds a
 * fresh processor while RenderFixture keeps a cleaned settings folder and an unused target file in
 * the home folder, deleted afterwards. The render is checked against live playback through
 * processBlock, for reported failures with exactly one "CloseDialog" action message, for its end
 * when there is no sequence or the organ never falls silent, for silent live blocks and a joined
 * thread, for host preparations deferred to the render's end, and for a target replaced whole or
 * left untouched when stopped.
 */
#include "ProcessorSupport.h"
#include "engine/chain/OrganSignalChain.h"
#include "miditools/player/MidiFilePlayer.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <thread>

namespace
{
// Tempo 500000 µs per quarter is 120 bpm, so at 480 ticks per quarter the notes' 240 ticks last
// 0.25 s, 11025 samples at 44.1 kHz.
juce::MidiFile shortSequence()
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    track.addEvent (juce::MidiMessage::noteOn (3, 36, (juce::uint8) 100), 0);
    track.addEvent (juce::MidiMessage::noteOff (1, 60), 240);
    track.addEvent (juce::MidiMessage::noteOff (3, 36), 240);
    // Links each note-on to its note-off within the track before the track is added to the file.
    track.updateMatchedPairs();
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    file.addTrack (track);
    return file;
}

// Fills `rate` only when the file opens as WAV; otherwise it returns an empty buffer and leaves
// `rate` as the caller set it.
juce::AudioBuffer<float> readWav (const juce::File& file, double& rate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    juce::AudioBuffer<float> result;
    if (reader == nullptr)
        return result;
    rate = reader->sampleRate;
    result.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&result, 0, (int) reader->lengthInSamples, 0, true, true);
    return result;
}

// Every file matching "zw6-render*" in the home folder is counted by the tests below, so other
// files there with that prefix would change their counts.
struct RenderFixture : ::testing::Test
{
    CleanSettingsFolder clean;
    // A name no existing file has, so no test overwrites a file it did not make.
    juce::File target = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                            .getNonexistentChildFile ("zw6-render", ".wav", false);
    ~RenderFixture() override { target.deleteFile(); }
};
} // namespace

TEST_F (RenderFixture, OfflineRenderMatchesTheLivePlayback)
{
    const int blockSize = 256;

    PluginProjectAudioProcessor offline;
    offline.setRateAndBufferSizeDetails (44100.0, blockSize);
    offline.prepareToPlay (44100.0, blockSize);
    ASSERT_TRUE (offline.midiFilePlayer->setSequence (shortSequence()));
    ActionMessageCollector collector;
    offline.addActionListener (&collector);
    // Called this way the render runs to its end before returning, so the active flag must already
    // be down.
    ASSERT_TRUE (offline.renderSessionToWav (juce::URL (target))) << offline.getLastRenderError();
    EXPECT_FALSE (offline.offlineRenderActive.load());
    // The dialog message arrives through the message thread, so the loop pumps messages until it
    // is seen.
    EXPECT_TRUE (MessagePump::until ([&] { return collector.messages.contains ("CloseDialog"); }));
    offline.removeActionListener (&collector);

    double rate = 0.0;
    auto rendered = readWav (target, rate);
    EXPECT_EQ (rate, 44100.0);
    ASSERT_EQ (rendered.getNumChannels(), 2);
    // Longer than the notes' 11025 samples, so the file holds more than the held notes.
    ASSERT_GT (rendered.getNumSamples(), 44100 / 4);
    EXPECT_GT (rendered.getMagnitude (0, 0, 22050), 0.01f);

    // The same sequence played live through the blocks of a fresh processor.
    PluginProjectAudioProcessor live;
    live.setRateAndBufferSizeDetails (44100.0, blockSize);
    live.prepareToPlay (44100.0, blockSize);
    ASSERT_TRUE (live.midiFilePlayer->setSequence (shortSequence()));
    live.midiFilePlayer->setPlaying (true);
    // Half a second at 44.1 kHz.
    const int compare = 22050;
    juce::AudioBuffer<float> played (2, compare);
    for (int start = 0; start < compare; start += blockSize)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        live.processBlock (block, midi);
        // Clamps the last block: 22050 is 86 blocks of 256 plus 34 samples, so only 34 are copied
        // from the last one.
        const int n = juce::jmin (blockSize, compare - start);
        played.copyFrom (0, start, block, 0, 0, n);
        played.copyFrom (1, start, block, 1, 0, n);
    }

    // Key contacts draw random timings, so the two renders differ in their finest detail
    // and in the first moments of each key; over the note they carry the same organ.
    const float renderedLevel = rendered.getRMSLevel (0, 1024, compare - 1024);
    const float playedLevel = played.getRMSLevel (0, 1024, compare - 1024);
    EXPECT_NEAR (renderedLevel, playedLevel, 0.1f * playedLevel);

    int agreeing = 0, windows = 0;
    // Windows start at 1024, 2048 … 20480, since the next start plus 1024 would pass 22050: 20
    // windows in all.
    for (int start = 1024; start + 1024 <= compare; start += 1024, ++windows)
    {
        const float a = rendered.getRMSLevel (0, start, 1024);
        const float b = played.getRMSLevel (0, start, 1024);
        // The 1.0e-4 margin keeps two near-silent windows from disagreeing over a tiny absolute
        // difference.
        agreeing += std::abs (a - b) <= 0.1f * std::max (a, b) + 1.0e-4f ? 1 : 0;
    }
    // At least 16 of the 20 windows must agree.
    EXPECT_GE (agreeing, windows * 8 / 10);
}

TEST_F (RenderFixture, FailuresAreReportedAndTheDialogAlwaysCloses)
{
    PluginProjectAudioProcessor p;
    p.prepareToPlay (44100.0, 256);
    ActionMessageCollector collector;
    p.addActionListener (&collector);

    // A URL that is not a local file must fail, set an error and still close the dialog.
    EXPECT_FALSE (p.renderSessionToWav (juce::URL ("https://example.invalid/out.wav")));
    EXPECT_TRUE (p.getLastRenderError().isNotEmpty());
    auto closeDialogs = [&collector]
    {
        int n = 0;
        for (auto& m : collector.messages)
            n += m == "CloseDialog" ? 1 : 0;
        return n;
    };
    EXPECT_TRUE (MessagePump::until ([&] { return closeDialogs() > 0; }));
    // Pumps any further messages so that a second "CloseDialog" would be counted.
    MessagePump::drain();   // a second one would have come by now
    EXPECT_EQ (closeDialogs(), 1);
    EXPECT_TRUE (collector.messages.contains ("CloseDialog"));
    collector.messages.clear();

    // A folder that does not exist; the error has to name the file.
    EXPECT_FALSE (p.renderSessionToWav (juce::URL (juce::File ("/nonexistent-folder/zw6/out.wav"))));
    EXPECT_TRUE (p.getLastRenderError().contains ("out.wav"));
    EXPECT_TRUE (MessagePump::until ([&] { return collector.messages.contains ("CloseDialog"); }));
    EXPECT_FALSE (p.offlineRenderActive.load());
    p.removeActionListener (&collector);
}

// With no sequence and no leakage or motor noise the first block is silent, so at most four blocks
// of 512 are written.
TEST_F (RenderFixture, NoSequenceEndsAfterTheFirstSilentBlock)
{
    PluginProjectAudioProcessor p;
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    parameterOf (p, "sld_Leakage").setValueNotifyingHost (0.0f);       // no idle floor
    parameterOf (p, "sld_RotaryNoises").setValueNotifyingHost (0.0f);  // no motor noise
    ASSERT_TRUE (p.renderSessionToWav (juce::URL (target)));
    double rate = 0.0;
    auto rendered = readWav (target, rate);
    EXPECT_EQ (rate, 48000.0);
    EXPECT_LE (rendered.getNumSamples(), 512 * 4);
}

// Full leakage and volume keep sound going, so the render only ends at the tail limit, with 1024
// samples of slack.
TEST_F (RenderFixture, AnOrganThatNeverFallsSilentStillEnds)
{
    PluginProjectAudioProcessor p;
    p.setRateAndBufferSizeDetails (44100.0, 512);
    p.prepareToPlay (44100.0, 512);
    parameterOf (p, "sld_Leakage").setValueNotifyingHost (1.0f);
    parameterOf (p, "sld_Volume").setValueNotifyingHost (1.0f);
    ASSERT_TRUE (p.renderSessionToWav (juce::URL (target)));
    double rate = 0.0;
    auto rendered = readWav (target, rate);
    EXPECT_LE (rendered.getNumSamples(), (int) (44100 * PluginProjectAudioProcessor::maxRenderTailSeconds) + 1024);
}

TEST_F (RenderFixture, LiveBlocksAreSilentDuringARenderAndTheThreadIsJoined)
{
    auto p = std::make_unique<PluginProjectAudioProcessor>();
    p->setRateAndBufferSizeDetails (44100.0, 256);
    p->prepareToPlay (44100.0, 256);
    parameterOf (*p, "sld_Leakage").setValueNotifyingHost (1.0f);   // a long render
    // This call returns at once and the render runs on its own thread, hence the wait for the
    // active flag.
    ASSERT_TRUE (p->startSessionRender (juce::URL (target)));
    ASSERT_TRUE (waitFor ([&] { return p->offlineRenderActive.load(); })) << "the render began, in a minute";

    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    p->processBlock (block, midi);
    // While the render owns the engine a live block gives silence, even with a note-on in it.
    EXPECT_EQ (block.getMagnitude (0, 256), 0.0f);
    EXPECT_EQ (midi.getNumEvents(), 1) << "the host's MIDI comes back unchanged";

    p.reset();   // stops and joins the render thread
    // The render was stopped by the destructor: it leaves neither the target nor a
    // partial file beside it.
    EXPECT_FALSE (target.exists());
    // No file with the prefix remains, so the partial render was removed as well.
    EXPECT_EQ (target.getParentDirectory().findChildFiles (juce::File::findFiles, false, "zw6-render*").size(), 0);
}

namespace
{
/** A processor set up for a render that never falls silent by itself (leakage), so
    that it runs for the longest tail. */
std::unique_ptr<PluginProjectAudioProcessor> longRenderProcessor()
{
    auto p = std::make_unique<PluginProjectAudioProcessor>();
    p->setRateAndBufferSizeDetails (44100.0, 256);
    p->prepareToPlay (44100.0, 256);
    parameterOf (*p, "sld_Leakage").setValueNotifyingHost (1.0f);
    p->midiFilePlayer->setSequence (shortSequence());
    return p;
}
} // namespace

TEST_F (RenderFixture, AHostPreparingDuringARenderWaitsForItsEnd)
{
    // The undisturbed render of the same session.
    juce::File undisturbedFile = target.getSiblingFile ("zw6-render-undisturbed.wav");
    {
        auto p = longRenderProcessor();
        ASSERT_TRUE (p->renderSessionToWav (juce::URL (undisturbedFile))) << p->getLastRenderError();
    }
    double rate = 0.0;
    const auto undisturbed = readWav (undisturbedFile, rate);
    undisturbedFile.deleteFile();
    ASSERT_GT (undisturbed.getNumSamples(), 44100);

    // A host prepares on its own thread while the render runs: to the other engine rate
    // and back (which would replace the chain under the render), and at the same rate
    // (which would rewind the sequence).
    auto p = longRenderProcessor();
    bool ok = false;
    // `ok` is written on the render thread and read only after join.
    std::thread render ([&] { ok = p->renderSessionToWav (juce::URL (target)); });
    // If an assertion below returns early, this stops and joins the thread; destroying a joinable
    // std::thread would call std::terminate.
    const AtScopeEnd joinRender { [&] { if (render.joinable()) { p->abortSessionRender(); render.join(); } } };
    ASSERT_TRUE (waitFor ([&] { return p->offlineRenderActive.load(); })) << "the render began, in a minute";
    // Two changes of rate and back, one repeat at the same rate, and a final 96000 that has to
    // outlast the render.
    for (double hostRate : { 48000.0, 44100.0, 44100.0, 96000.0 })
    {
        p->prepareToPlay (hostRate, 256);
        juce::Thread::sleep (5);
    }
    // Read before join to prove the preparations landed while the render was still running.
    const bool stillRendering = p->offlineRenderActive.load();
    render.join();

    ASSERT_TRUE (ok) << p->getLastRenderError();
    EXPECT_TRUE (stillRendering) << "the preparations came during the render";
    const auto disturbed = readWav (target, rate);
    EXPECT_EQ (rate, 44100.0) << "the render keeps the rate it began with";
    // A rewound sequence would play again and change the length.
    ASSERT_EQ (disturbed.getNumSamples(), undisturbed.getNumSamples()) << "the sequence was not rewound";
    float difference = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < disturbed.getNumSamples(); ++i)
            difference = std::max (difference, std::abs (disturbed.getSample (ch, i) - undisturbed.getSample (ch, i)));
    EXPECT_LT (difference, 1.0e-4f) << "the render played on its own chain throughout";

    // The last preparation was carried out when the render ended.
    EXPECT_EQ (p->engineSampleRate, 48000.0f);
    EXPECT_EQ (p->holdFactor, 1);
}

TEST_F (RenderFixture, AnExistingTargetIsReplacedWholeAndAStoppedRenderLeavesItAlone)
{
    const juce::String junk ("an older file that is not a WAV file at all");
    // Text, not WAV, so a render appended to old bytes would not read back as WAV.
    target.replaceWithText (junk);

    {
        PluginProjectAudioProcessor p;
        p.setRateAndBufferSizeDetails (44100.0, 256);
        p.prepareToPlay (44100.0, 256);
        ASSERT_TRUE (p.midiFilePlayer->setSequence (shortSequence()));
        ASSERT_TRUE (p.renderSessionToWav (juce::URL (target))) << p.getLastRenderError();
    }
    double rate = 0.0;
    const auto rendered = readWav (target, rate);
    EXPECT_EQ (rate, 44100.0) << "a readable WAV file, not one appended to the old bytes";
    EXPECT_EQ (rendered.getNumChannels(), 2);
    EXPECT_GT (rendered.getMagnitude (0, 0, rendered.getNumSamples()), 0.01f);

    // A render stopped half-way keeps the previous file as it was, with nothing beside it.
    target.replaceWithText (junk);
    {
        auto p = longRenderProcessor();
        ASSERT_TRUE (p->startSessionRender (juce::URL (target)));
        ASSERT_TRUE (waitFor ([&] { return p->offlineRenderActive.load(); })) << "the render began, in a minute";
        // Half-way: the render has written into the file that is to take the target's place.
        EXPECT_TRUE (MessagePump::until ([&]
        {
            // The render writes into a sibling with the same prefix; a non-empty one means the
            // render is half-way.
            for (auto& f : target.getParentDirectory().findChildFiles (juce::File::findFiles, false, "zw6-render*"))
                if (f != target && f.getSize() > 0)
                    return true;
            return false;
        }));
        // Stopped mid-render, the run ends with the report "The render was stopped." rather than a
        // finished file.
        p->abortSessionRender();
        EXPECT_TRUE (waitFor ([&] { return p->getLastRenderError().isNotEmpty(); })) << "the stopped render's report, in a minute";
        EXPECT_EQ (p->getLastRenderError(), "The render was stopped.");
    }
    EXPECT_EQ (target.loadFileAsString(), junk);
    // Only the target remains: the half-written sibling was removed and the junk text is kept.
    EXPECT_EQ (target.getParentDirectory().findChildFiles (juce::File::findFiles, false, "zw6-render*").size(), 1);
}
