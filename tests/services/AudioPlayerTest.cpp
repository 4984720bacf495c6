/*
 * Tests the audio player, which loads a file into a transport and mixes it onto the first two of
 * the four organ channels passed to addToBuffer. Along the way it drives the level meters, the
 * scope rings, a loudness map and a playlist, and it announces changes as action messages. The
 * fixture prepares the player at 44100 Hz with blocks of 256 samples, and the test thread itself
 * plays the audio thread by calling runBlock. Messages reach the collector only when pumpMessages
 * drains the message queue, so counts of updates are read after pumping. Commands that wait for
 * the audio thread run on a second thread while this one keeps rendering blocks.
 */
#include "services/QvoJuceAudioPlayer.h"
#include "support/MessagePump.h"
#include "tests/services/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
// The rate and block size the fixture prepares with, the constant levels files are written with by
// default, and the level of every organ channel before the player adds to it; at the starting
// volume the tests expect the left channel to read 0.1 + 0.5 × 0.25 = 0.225.
constexpr double rate = 44100.0;
constexpr int blockSize = 256;
constexpr float fileLeft = 0.25f, fileRight = -0.5f, organ = 0.1f;

// Keeps each action message string in the order the message loop delivers it, so a test can count
// the player's updates.
struct MessageCollector : juce::ActionListener
{
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }
    juce::StringArray messages;
};

/** Files for the player in a folder of the test program's home. */
struct AudioFiles
{
    // Deleting first means files left behind by an earlier run cannot be taken for this run's
    // files.
    AudioFiles() { folder.deleteRecursively(); folder.createDirectory(); }
    ~AudioFiles() { folder.deleteRecursively(); }

    /** A WAV file whose left and right channels hold constant values; 32 bits are IEEE
        floats, which hold values past full scale as they are. */
    juce::URL wav (const juce::String& name, int numSamples, float left = fileLeft, float right = fileRight,
                   double fileRate = rate, int bits = 16) const
    {
        auto file = folder.getChildFile (name);
        juce::WavAudioFormat format;
        auto out = std::make_unique<juce::FileOutputStream> (file);
        // On success the writer owns the stream, so ownership is released only after the writer
        // exists; on failure the unique_ptr deletes the stream, and the file stays empty, which a
        // load then refuses.
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (out.get(), fileRate, 2, bits, {}, 0));
        if (writer != nullptr)
        {
            out.release();
            juce::AudioBuffer<float> b (2, numSamples);
            juce::FloatVectorOperations::fill (b.getWritePointer (0), left, numSamples);
            juce::FloatVectorOperations::fill (b.getWritePointer (1), right, numSamples);
            // The writer is destroyed when the function returns, which finishes the file before
            // the URL is handed out.
            writer->writeFromAudioSampleBuffer (b, 0, numSamples);
        }
        return juce::URL (file);
    }

    // Used for files whose content does not match their audio extension, which a load must refuse.
    juce::URL text (const juce::String& name, const juce::String& content) const
    {
        auto file = folder.getChildFile (name);
        file.replaceWithText (content);
        return juce::URL (file);
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("player-tests");
};

struct PlayerFixture : ::testing::Test
{
    PlayerFixture()
    {
        // The listener is added before anything is loaded, so the first load's update is already
        // counted.
        player.addActionListener (&collector);
        player.prepareToPlay (rate, blockSize);
    }

    // Runs before any member is destroyed, so the player drops the collector's address before the
    // collector, declared after it and therefore destroyed first, goes away.
    ~PlayerFixture() override { player.removeActionListener (&collector); }

    /** One block of the organ at a constant level on four channels, through the player. */
    juce::AudioBuffer<float> runBlock (int numSamples = blockSize)
    {
        // Every channel starts at the organ level, so whatever the player adds shows as the
        // difference from 0.1; channels 2 and 3 reveal anything the player touches beyond the
        // stereo pair.
        juce::AudioBuffer<float> block (4, numSamples);
        for (int ch = 0; ch < 4; ++ch)
            juce::FloatVectorOperations::fill (block.getWritePointer (ch), organ, numSamples);
        player.addToBuffer (block);
        return block;
    }

    /** Delivers what was posted, and what that posted in turn. */
    void pumpMessages() { MessagePump::drain (2); }

    /** Runs blocks and messages until the condition holds; false when it never does. */
    bool playUntil (const std::function<bool()>& condition, int maxBlocks = 2000)
    {
        // The condition is checked before each block and once more at the end; messages are pumped
        // after every fourth block (i = 3, 7, ...), so loads the player posts on reaching the end
        // of a file are carried out while blocks go on. 2000 blocks of 256 samples are about 11.6
        // seconds of audio.
        for (int i = 0; i < maxBlocks; ++i)
        {
            if (condition())
                return true;
            runBlock();
            if (i % 4 == 3)
                pumpMessages();
        }
        return condition();
    }

    /** Runs a command that waits for the audio thread (stopping does) while blocks go on
        being processed here, as they would on a running device. */
    void withAudioRunning (const std::function<void()>& command)
    {
        std::atomic<bool> done { false };
        // The command runs on its own thread because it waits for a block to be processed; called
        // on this thread, which renders the blocks, it could never return.
        std::thread t ([&] { command(); done = true; });
        // At about the pace of a device (a block of 256 samples lasts 5.8 ms), so that a
        // slow start of the command's thread does not play the whole file meanwhile; for
        // a bounded while.
        const auto giveUpAt = juce::Time::getMillisecondCounter() + 60000;
        // Blocks stop once the command's thread has set done, or after a minute on the millisecond
        // counter.
        while (! done && juce::Time::getMillisecondCounter() < giveUpAt)
        {
            runBlock();
            juce::Thread::sleep (1);
        }
        EXPECT_TRUE (done.load()) << "the command that waits for the audio thread ended, in a minute";
        t.join();
    }

    int updates() const { return collector.messages.size(); }

    // Declared before the player, so the folder exists before the player is built and is removed
    // only after the player is destroyed.
    AudioFiles files;
    QvoJuceAudioPlayer player;
    MessageCollector collector;
};
}

//==============================================================================
TEST (PlayerPeakFollower, InstantAttackAndReleaseToOnePercentInThreeSeconds)
{
    for (float r : { 44100.0f, 48000.0f, 96000.0f })
    {
        PlayerPeakFollower p;
        // Each rate is checked, so the release holds at three seconds whatever the rate.
        p.reset (r);
        EXPECT_EQ (p.value, 0.0f);
        // Attack is instant and follows the magnitude: -0.8 gives 0.8.
        EXPECT_FLOAT_EQ (p.process (-0.8f), 0.8f);
        // A lower input does not drop the value to it: the excess 0.8 - 0.3 = 0.5 shrinks by the
        // release coefficient once per sample.
        EXPECT_FLOAT_EQ (p.process (0.3f), 0.3f + 0.5f * p.releaseCoefficient);
        p.value = 0.8f;

        // Three seconds of zeros take the value from 0.8 to 1 % of it, 0.008, within 1 % of that;
        // at 44100 Hz this is 132300 samples.
        const int samples = (int) std::lround (r * 3.0f);
        for (int i = 0; i < samples; ++i)
            p.process (0.0f);
        EXPECT_NEAR (p.value, 0.008f, 0.008f * 0.01f) << r;
    }
}

//==============================================================================
TEST_F (PlayerFixture, LoadedFileIsMixedAfterTheOrganAtItsVolume)
{
    const auto file = files.wav ("dc.wav", 44100);
    // A one-second file at the player's own rate, so no resampling changes the levels checked
    // below.
    ASSERT_TRUE (player.loadFile (file));
    EXPECT_EQ (player.currentUrl, file);
    EXPECT_TRUE (player.hasLoadedFile());
    EXPECT_EQ (player.fileSampleRate.load(), rate);
    EXPECT_TRUE (player.transport.isPlaying());

    pumpMessages();
    // Exactly one update follows the load, and only once the message queue has been pumped.
    EXPECT_EQ (collector.messages, juce::StringArray ("UpdateAudioPlayer"));

    runBlock();
    const auto block = runBlock();
    for (int i : { 0, 100, blockSize - 1 })
    {
        // The file goes to the first two channels at half its level: left 0.1 + 0.125 = 0.225,
        // right 0.1 - 0.25 = -0.15.
        EXPECT_FLOAT_EQ (block.getSample (0, i), organ + 0.5f * fileLeft) << i;
        EXPECT_FLOAT_EQ (block.getSample (1, i), organ + 0.5f * fileRight) << i;
        EXPECT_FLOAT_EQ (block.getSample (2, i), organ) << "dry organ channels stay as they were";
        EXPECT_FLOAT_EQ (block.getSample (3, i), organ);
    }

    // The meters follow the file's own level, whatever the volume.
    player.volume = 0.0f;
    const auto silent = runBlock();
    EXPECT_FLOAT_EQ (silent.getSample (0, 10), organ);
    EXPECT_FLOAT_EQ (silent.getSample (1, 10), organ);
    // Meters read magnitudes: |-0.5| on the right, and the average (0.25 + 0.5) / 2 = 0.375.
    EXPECT_FLOAT_EQ (player.levelLeft.load(), 0.25f);
    EXPECT_FLOAT_EQ (player.levelRight.load(), 0.5f);
    EXPECT_FLOAT_EQ (player.averageLevel.load(), 0.375f);

    // A volume from outside the range is held to it.
    player.volume = 3.0f;
    // A volume of 3 acts as 1, so the left channel reads 0.1 + 0.25 = 0.35.
    EXPECT_FLOAT_EQ (runBlock().getSample (0, 10), organ + fileLeft);
}

TEST_F (PlayerFixture, MaterialPastFullScaleKeepsItsShapeAndGarbageIsSilence)
{
    // Float files may hold peaks past full scale: they are real material, scaled by the
    // volume like any other. Past the garbage level a file holds no recording: silence.
    struct Case
    {
        float left, right, volume;
        bool garbage;
    };
    // In these cases magnitudes up to 7.5 count as recorded material and 9 or more as garbage; 3.0
    // at volume 0.5 comes out as 1.5, not clipped.
    const Case cases[] {
        { 1.25f, -1.25f, 0.5f, false },
        { 3.0f, -7.5f, 0.5f, false },
        { 1.25f, 0.8f, 1.0f, false },
        { 9.0f, 0.25f, 0.5f, true },
        { -20.0f, 0.25f, 1.0f, true },
    };

    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.left) + " / " + juce::String (c.right) + " at volume " + juce::String (c.volume));
        // Each case gets its own file name because the player refuses to load the URL it already
        // holds.
        const auto file = files.wav ("float" + juce::String (n++) + ".wav", 44100, c.left, c.right, rate, 32);
        ASSERT_TRUE (player.loadFile (file));
        player.volume = c.volume;
        // Plays past the first tenth of a second so the checked block lies well inside the file.
        ASSERT_TRUE (playUntil ([this] { return player.transport.getCurrentPosition() > 0.1; }));

        const auto block = runBlock();
        float peakLeft = 0.0f, peakRight = 0.0f;
        for (int i = 0; i < blockSize; ++i)
        {
            peakLeft = std::max (peakLeft, std::abs (block.getSample (0, i) - organ));
            peakRight = std::max (peakRight, std::abs (block.getSample (1, i) - organ));
        }
        EXPECT_EQ (player.transport.decodesToGarbage(), c.garbage);
        EXPECT_NEAR (peakLeft, c.garbage ? 0.0f : std::abs (c.left) * c.volume, 1.0e-6f);
        EXPECT_NEAR (peakRight, c.garbage ? 0.0f : std::abs (c.right) * c.volume, 1.0e-6f);
        // A signed sample, so a material level whose sign was turned over would fail here although
        // the magnitude checks above pass.
        EXPECT_NEAR (block.getSample (0, 17), c.garbage ? organ : organ + c.left * c.volume, 1.0e-6f) << "not mirrored";
    }
}

TEST_F (PlayerFixture, SoloSwitchesShapeOutputMetersAndTraces)
{
    // The component's size sets the scope and so the rings checked below; volume 1 lets the file's
    // levels show unscaled.
    player.setSize (400, 600);
    player.volume = 1.0f;
    ASSERT_TRUE (player.loadFile (files.wav ("dc.wav", 44100)));
    runBlock();

    struct Case { bool soloL, soloR; float left, right; };
    // Soloing one side puts it on both outputs; soloing both gives their mean, (0.25 - 0.5) / 2 =
    // -0.125, on each.
    const Case cases[] = {
        { false, false, fileLeft, fileRight },
        { true, false, fileLeft, fileLeft },
        { false, true, fileRight, fileRight },
        { true, true, (fileLeft + fileRight) * 0.5f, (fileLeft + fileRight) * 0.5f },
    };

    for (const auto& c : cases)
    {
        player.soloLeft = c.soloL;
        player.soloRight = c.soloR;
        player.prepareToPlay (rate, blockSize);   // meters start again from rest
        const auto block = runBlock();

        EXPECT_FLOAT_EQ (block.getSample (0, 200), organ + c.left) << c.soloL << c.soloR;
        EXPECT_FLOAT_EQ (block.getSample (1, 200), organ + c.right) << c.soloL << c.soloR;
        // Meters and scope traces follow the soloed signal, not the file's channels.
        EXPECT_FLOAT_EQ (player.levelLeft.load(), std::abs (c.left));
        EXPECT_FLOAT_EQ (player.levelRight.load(), std::abs (c.right));

        const int last = player.ringPosition.load();
        EXPECT_FLOAT_EQ (player.ringSample (0, last), c.left);
        EXPECT_FLOAT_EQ (player.ringSample (1, last), c.right);
    }
}

TEST_F (PlayerFixture, RingsWrapAtTraceLength)
{
    // A 400 × 600 component gives a 200 × 300 scope whose traces are 100 samples long, held in a
    // ring of 101 elements.
    player.setSize (400, 600);   // scope 200 x 300: traces 100 samples long
    EXPECT_FLOAT_EQ (player.traceLength, 100.0f);
    EXPECT_EQ (player.ringSize(), 101);

    ASSERT_TRUE (player.loadFile (files.wav ("dc.wav", 44100)));
    EXPECT_FALSE (player.ringWrapped.load());
    // After 99 samples the write position is 99; the 100th sample brings it back to 0 and sets the
    // wrapped flag.
    runBlock (99);
    EXPECT_EQ (player.ringPosition.load(), 99);
    EXPECT_FALSE (player.ringWrapped.load());
    runBlock (1);
    EXPECT_EQ (player.ringPosition.load(), 0);
    EXPECT_TRUE (player.ringWrapped.load());

    // Drawing the traces takes the wrap.
    player.createComponentSnapshot (player.getLocalBounds());
    EXPECT_FALSE (player.ringWrapped.load());

    // Growing the scope brings new, silent ring elements.
    player.setSize (800, 600);
    // An 800-wide component gives traces of 200 samples; the elements added to the ring read 0.
    EXPECT_EQ (player.ringSize(), 201);
    EXPECT_EQ (player.ringSample (0, 150), 0.0f);
}

TEST_F (PlayerFixture, StoppedFileAddsNothingUntilPlayed)
{
    // Without auto-play a loaded file waits at its start: the block keeps the organ level and the
    // meter stays at 0.
    player.autoPlay = false;
    ASSERT_TRUE (player.loadFile (files.wav ("dc.wav", 44100)));
    EXPECT_FALSE (player.transport.isPlaying());
    EXPECT_EQ (player.transport.getNextReadPosition(), 0);

    const auto block = runBlock();
    EXPECT_FLOAT_EQ (block.getSample (0, 100), organ);
    EXPECT_EQ (player.levelLeft.load(), 0.0f);

    // As these tests use them, 1 plays, 2 pauses and 0 stops; pausing a stopped file and any other
    // number change nothing.
    player.setTransport (2);   // pause while stopped: nothing
    player.setTransport (7);   // unknown command: nothing
    EXPECT_FALSE (player.transport.isPlaying());

    player.setTransport (1);
    EXPECT_TRUE (player.transport.isPlaying());
    runBlock();
    EXPECT_FLOAT_EQ (runBlock().getSample (0, 100), organ + 0.5f * fileLeft);
}

TEST_F (PlayerFixture, PauseKeepsPositionAndStopRewinds)
{
    // A three-second file, so 20 blocks (5120 samples) play without reaching the end.
    ASSERT_TRUE (player.loadFile (files.wav ("long.wav", 44100 * 3)));
    for (int i = 0; i < 20; ++i)
        runBlock();

    // Pause waits for the audio thread, so blocks must keep running while it is carried out.
    withAudioRunning ([&] { player.setTransport (2); });
    EXPECT_FALSE (player.transport.isPlaying());
    const auto paused = player.transport.getNextReadPosition();
    // The paused position is at least the 5120 samples already played.
    EXPECT_GT (paused, 20 * blockSize - 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ (runBlock().getSample (0, 50), organ);
    EXPECT_EQ (player.transport.getNextReadPosition(), paused);

    // Play resumes from the paused position without waiting for the audio thread, so it is called
    // directly.
    player.setTransport (1);
    runBlock();
    EXPECT_GT (player.transport.getNextReadPosition(), paused);

    // Stop also waits for the audio thread, and rewinds to the first sample.
    withAudioRunning ([&] { player.setTransport (0); });
    EXPECT_FALSE (player.transport.isPlaying());
    EXPECT_EQ (player.transport.getNextReadPosition(), 0);

    player.seekTo (1.5);
    // A seek lands within one sample of the time asked for.
    EXPECT_NEAR (player.transport.getCurrentPosition(), 1.5, 1.0 / rate);
    // NaN and infinity are ignored, leaving the position at 1.5 seconds; a negative time lands on
    // 0.
    player.seekTo (std::nan (""));
    player.seekTo (std::numeric_limits<double>::infinity());
    EXPECT_NEAR (player.transport.getCurrentPosition(), 1.5, 1.0 / rate);
    player.seekTo (-4.0);
    EXPECT_EQ (player.transport.getNextReadPosition(), 0);
}

TEST_F (PlayerFixture, RefusedLoadsKeepThePreviousFile)
{
    const auto good = files.wav ("good.wav", 44100);
    ASSERT_TRUE (player.loadFile (good));
    pumpMessages();
    ASSERT_EQ (updates(), 1);

    // The same file again is not reloaded, even when it changed on disc.
    files.wav ("good.wav", 100, 0.9f, 0.9f);
    // The same URL is refused even though its content now differs.
    EXPECT_FALSE (player.loadFile (good));

    // A missing file, text under an audio extension, an empty file, and an HTTP address on a
    // closed port of the local machine must all be refused.
    const juce::URL refused[] = {
        juce::URL (files.folder.getChildFile ("missing.wav")),
        files.text ("notes.wav", "this is no audio"),
        files.text ("empty.flac", {}),
        juce::URL ("http://127.0.0.1:" + juce::String (LoopbackHttpServer::closedPort()) + "/song.wav"),
    };
    for (auto& u : refused)
        EXPECT_FALSE (player.loadFile (u)) << u.toString (false);

    // No M4A reader here: refused with a message of its own, even for readable content.
    auto m4a = files.folder.getChildFile ("song.m4a");
    // The content is a readable WAV; only the M4A extension leads to the refusal.
    files.wav ("real.wav", 1000).getLocalFile().copyFileTo (m4a);
    EXPECT_FALSE (player.loadFile (juce::URL (m4a)));
    EXPECT_TRUE (QvoJuceAudioPlayer::unsupportedFormatMessage (juce::URL (m4a)).contains ("M4A"));
    EXPECT_TRUE (QvoJuceAudioPlayer::unsupportedFormatMessage (good).isEmpty());

    // After all the refusals there is still a single update, and the first file keeps playing at
    // 0.25 on the left, not the 0.9 written over it on disc.
    pumpMessages();
    EXPECT_EQ (updates(), 1);
    EXPECT_EQ (player.currentUrl, good);
    EXPECT_TRUE (player.transport.isPlaying());
    runBlock();
    EXPECT_FLOAT_EQ (runBlock().getSample (0, 10), organ + 0.5f * fileLeft);
}

TEST_F (PlayerFixture, EmptyPlayerLeavesEverythingAlone)
{
    // With nothing loaded, transport, seek and playlist commands leave the player stopped and
    // empty.
    player.setTransport (1);
    player.seekTo (2.0);
    player.previousItem();
    player.nextItem();
    player.selectItem (0);
    EXPECT_FALSE (player.transport.isPlaying());
    EXPECT_FALSE (player.hasLoadedFile());
    EXPECT_TRUE (player.currentUrl.isEmpty());

    const auto block = runBlock();
    // All four channels keep the organ's level exactly.
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_FLOAT_EQ (block.getSample (ch, 17), organ);
    EXPECT_EQ (player.averageLevel.load(), 0.0f);
}

TEST_F (PlayerFixture, LongerBlockThanPreparedIsServedWhole)
{
    // The player is prepared for 64 samples, then handed blocks of 1000; samples at and beyond
    // index 64 must carry the file too.
    player.prepareToPlay (rate, 64);
    ASSERT_TRUE (player.loadFile (files.wav ("dc.wav", 44100)));
    runBlock (1000);
    const auto block = runBlock (1000);
    for (int i : { 0, 63, 64, 500, 999 })
        EXPECT_FLOAT_EQ (block.getSample (0, i), organ + 0.5f * fileLeft) << i;
}

TEST_F (PlayerFixture, ASeekWhileTheAudioThreadPlaysNeverReturnsToTheOldPlace)
{
    // A second and a half at one level, then another: seeking into the second part from
    // another thread while blocks run must bring the new level and never again the
    // old one (nothing read ahead for the old place is played after the seek).
    auto file = files.folder.getChildFile ("step.wav");
    {
        juce::WavAudioFormat format;
        auto out = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (out.get(), rate, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        out.release();
        // 132300 samples at 44100 Hz are three seconds; sample 66150 is the step at 1.5 seconds
        // from 0.25 to 0.75.
        juce::AudioBuffer<float> b (2, 132300);
        for (int i = 0; i < b.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                b.setSample (ch, i, i < 66150 ? 0.25f : 0.75f);
        writer->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
    }
    player.volume = 1.0f;
    ASSERT_TRUE (player.loadFile (juce::URL (file)));
    EXPECT_NEAR (runBlock().getSample (0, 10) - organ, 0.25f, 1.0e-3f);

    std::atomic<bool> sought { false };
    // The seek to 2.0 s, inside the second level, happens on another thread while this one renders
    // blocks.
    std::thread control ([&] { player.seekTo (2.0); sought = true; });
    bool heardNew = false, oldAfterNew = false;
    for (int i = 0; i < 100; ++i)   // less than the 1.5 s that would reach the step by playing
    {
        const auto block = runBlock();
        for (int n = 0; n < blockSize; ++n)
        {
            const float level = block.getSample (0, n) - organ;
            // Once the new level has been heard, any later sample at the old level means audio
            // from before the seek was played after it.
            if (std::abs (level - 0.75f) < 1.0e-3f)
                heardNew = true;
            else if (heardNew && std::abs (level - 0.25f) < 1.0e-3f)
                oldAfterNew = true;
        }
        juce::Thread::sleep (1);
    }
    control.join();
    EXPECT_TRUE (sought.load());
    EXPECT_TRUE (heardNew) << "the new place plays";
    EXPECT_FALSE (oldAfterNew) << "the old place never comes back";
    // The position is past the seek target, so playing went on from 2.0 seconds.
    EXPECT_GT (player.transport.getCurrentPosition(), 2.0);
}

TEST_F (PlayerFixture, FileAtAnotherRateIsResampled)
{
    // 22050 samples at 22050 Hz are one second of audio.
    ASSERT_TRUE (player.loadFile (files.wav ("slow.wav", 22050, fileLeft, fileRight, 22050.0)));
    EXPECT_NEAR (player.transport.getLengthInSeconds(), 1.0, 1.0e-6);
    for (int i = 0; i < 10; ++i)
        runBlock();
    // The resampler reads a few samples of the file ahead of what it has given out.
    EXPECT_NEAR (player.transport.getCurrentPosition(), 10.0 * blockSize / rate, 16.0 / rate);
    EXPECT_NEAR (runBlock().getSample (0, 100), organ + 0.5f * fileLeft, 1.0e-3f);
}

//==============================================================================
TEST_F (PlayerFixture, EndOfFileRewindsAndMovesOnThroughThePlaylist)
{
    // Short items (2000 samples is about 8 blocks) so each reaches its end quickly.
    player.playlist = { files.wav ("a.wav", 2000), files.wav ("b.wav", 1500), files.wav ("c.wav", 1200) };
    player.currentIndex = 0;
    ASSERT_TRUE (player.loadFile (player.playlist[0]));
    pumpMessages();
    ASSERT_EQ (updates(), 1);

    // End of the first: rewound, announced, then the next item loads (and plays).
    ASSERT_TRUE (playUntil ([&] { return player.currentIndex == 1; }));
    pumpMessages();
    EXPECT_EQ (player.currentUrl, player.playlist[1]);
    EXPECT_TRUE (player.transport.isPlaying());
    EXPECT_EQ (updates(), 3);

    ASSERT_TRUE (playUntil ([&] { return player.currentIndex == 2; }));
    pumpMessages();
    EXPECT_EQ (updates(), 5);

    // The last item ends: stopped at its beginning, no wrap-around.
    ASSERT_TRUE (playUntil ([&] { return updates() == 6; }));
    for (int i = 0; i < 50; ++i)
    {
        runBlock();
        pumpMessages();
    }
    EXPECT_EQ (updates(), 6);
    EXPECT_EQ (player.currentIndex, 2);
    EXPECT_EQ (player.currentUrl, player.playlist[2]);
    EXPECT_FALSE (player.transport.isPlaying());
    EXPECT_EQ (player.transport.getNextReadPosition(), 0);
}

TEST_F (PlayerFixture, EndOfFileWithoutAutoPlayLoadsNextStopped)
{
    player.autoPlay = false;
    player.playlist = { files.wav ("a.wav", 2000), files.wav ("b.wav", 1500) };
    ASSERT_TRUE (player.loadFile (player.playlist[0]));
    player.setTransport (1);

    // Without auto-play the next item is loaded but waits at its start.
    ASSERT_TRUE (playUntil ([&] { return player.currentIndex == 1; }));
    EXPECT_EQ (player.currentUrl, player.playlist[1]);
    EXPECT_FALSE (player.transport.isPlaying());
    EXPECT_EQ (player.transport.getNextReadPosition(), 0);
}

TEST_F (PlayerFixture, SingleItemStopsAtItsBeginningAndMetersFall)
{
    player.playlist = { files.wav ("only.wav", 4000) };
    ASSERT_TRUE (player.loadFile (player.playlist[0]));
    runBlock();
    EXPECT_FLOAT_EQ (player.levelRight.load(), 0.5f);

    // Two updates: the load and the end of the only item, which stops rewound instead of wrapping
    // around.
    ASSERT_TRUE (playUntil ([&] { return updates() == 2; }));
    EXPECT_FALSE (player.transport.isPlaying());
    EXPECT_EQ (player.transport.getNextReadPosition(), 0);
    EXPECT_EQ (player.currentIndex, 0);
    EXPECT_EQ (player.currentUrl, player.playlist[0]);

    // Silence from here on: in three seconds the meters fall to 1 % of the last level.
    const int blocks = (int) (3.0 * rate) / blockSize + 1;
    for (int i = 0; i < blocks; ++i)
        runBlock();
    // Below 1 % of the last level 0.5, yet above half of that, so the meter falls as set and not
    // to zero at once.
    EXPECT_LT (player.levelRight.load(), 0.5f * 0.01f);
    EXPECT_GT (player.levelRight.load(), 0.5f * 0.005f);
}

TEST_F (PlayerFixture, PlaylistNavigationStaysInsideTheList)
{
    player.autoPlay = false;
    player.playlist = { files.wav ("a.wav", 1000), files.wav ("b.wav", 1000), files.wav ("c.wav", 1000) };
    player.currentIndex = 0;
    ASSERT_TRUE (player.loadFile (player.playlist[0]));

    // Stepping back from the first item, or selecting 3 or -1 in a list of three, leaves the index
    // at 0.
    player.previousItem();
    EXPECT_EQ (player.currentIndex, 0);

    player.selectItem (3);
    player.selectItem (-1);
    EXPECT_EQ (player.currentIndex, 0);

    player.selectItem (2);
    EXPECT_EQ (player.currentIndex, 2);
    EXPECT_EQ (player.currentUrl, player.playlist[2]);

    // Stepping on from the last item stays on it; no wrap-around.
    player.nextItem();
    EXPECT_EQ (player.currentIndex, 2);

    player.previousItem();
    EXPECT_EQ (player.currentIndex, 1);
    EXPECT_EQ (player.currentUrl, player.playlist[1]);

    // From another thread (machine control) the step is carried over to the message thread.
    std::thread ([&] { player.nextItem(); }).join();
    // A step from another thread does not take effect on that thread; the index changes only once
    // the message queue is pumped.
    EXPECT_EQ (player.currentIndex, 1);
    pumpMessages();
    EXPECT_EQ (player.currentIndex, 2);
    EXPECT_EQ (player.currentUrl, player.playlist[2]);
}

TEST_F (PlayerFixture, LoadWhileAudioRunsNeverStallsTheAudioThread)
{
    // The second file holds 0.5 on both channels, which at half volume reads organ + 0.25.
    player.playlist = { files.wav ("a.wav", 44100 * 2), files.wav ("b.wav", 44100 * 2, 0.5f, 0.5f) };
    ASSERT_TRUE (player.loadFile (player.playlist[0]));

    // The audio side goes on while the files are exchanged again and again; every block
    // holds either file's level or none of it, never a torn mix.
    std::atomic<bool> done { false };
    std::thread loader ([&]
    {
        // Alternates the two files twenty times, starting with the second, while this thread
        // renders blocks of 64.
        for (int i = 0; i < 20; ++i)
            player.loadFile (player.playlist[i % 2 == 0 ? 1 : 0]);
        done = true;
    });

    int blocks = 0;
    while (! done && blocks < 200000)
    {
        const auto block = runBlock (64);
        const float v = block.getSample (0, 63);
        // The last sample of each block must match one file's level or the bare organ, never a mix
        // of them.
        EXPECT_TRUE (std::abs (v - organ) < 1.0e-6f
                     || std::abs (v - (organ + 0.5f * fileLeft)) < 1.0e-6f
                     || std::abs (v - (organ + 0.25f)) < 1.0e-6f
                     || v == organ) << v;
        ++blocks;
    }
    loader.join();
    EXPECT_TRUE (done.load());
}

//==============================================================================
TEST_F (PlayerFixture, TimeTextShowsOnlyWhilePlaying)
{
    player.setSize (800, 200);
    // A 70-second file seeked to 65 s makes the time text show something while playing.
    ASSERT_TRUE (player.loadFile (files.wav ("dc.wav", 44100 * 70)));
    player.seekTo (65.0);
    runBlock();

    const auto greyInTextArea = [&]
    {
        const auto image = player.createComponentSnapshot (player.getLocalBounds());
        int grey = 0;
        // The text area is the strip 300 to 500 wide and 170 to 200 high; a pixel counts as grey
        // when it is brighter than 80 with its three colours within 8 of each other.
        for (int y = 170; y < 200; ++y)
            for (int x = 300; x < 500; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                grey += (c.getRed() > 80 && std::abs (c.getRed() - c.getBlue()) < 8
                         && std::abs (c.getRed() - c.getGreen()) < 8) ? 1 : 0;
            }
        return grey;
    };

    EXPECT_GT (greyInTextArea(), 30);
    // Pausing waits for the audio thread; once paused, no grey remains in the strip.
    withAudioRunning ([&] { player.setTransport (2); });
    EXPECT_EQ (greyInTextArea(), 0);
}

TEST_F (PlayerFixture, NeedlesRestPointingUpLeft)
{
    player.setSize (400, 400);   // scope 200 x 200: left pivot (50, 190), needle 66 long
    const auto image = player.createComponentSnapshot (player.getLocalBounds());

    // At level 0 the left needle points to -135 degrees: up and to the left of its pivot.
    const auto lit = [&] (float sx, float sy)
    {
        // Scope coordinates are half the component's pixels, so they are doubled to read the
        // image.
        const auto c = image.getPixelAt ((int) (sx * 2.0f), (int) (sy * 2.0f));
        return c.getBlue() > 60;
    };
    // A point two thirds along the 66-long needle at 45 degrees: 66 / 3 × 2 × 0.7071 ≈ 31.1 across
    // and up from the pivot.
    const float d = 66.0f / 3.0f * 2.0f * 0.7071f;
    // Lit up and to the left of the pivot; dark up and to the right, and dark 40 straight above
    // it.
    EXPECT_TRUE (lit (50.0f - d, 190.0f - d));
    EXPECT_FALSE (lit (50.0f + d, 190.0f - d));
    EXPECT_FALSE (lit (50.0f, 190.0f - 40.0f));
}

//==============================================================================
TEST_F (PlayerFixture, ReadsTheFormatsOfItsFileDialog)
{
    // MP3 comes through the framework's own reader here; M4A has none (refused above).
    for (auto* extension : { ".wav", ".aif", ".flac", ".ogg", ".mp3" })
        EXPECT_NE (player.formatManager.findFormatForFileExtension (extension), nullptr) << extension;

    struct Case { const char* name; juce::AudioFormat* format; float tolerance; };
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    const Case cases[] = {
        { "dc.aif", &aiff, 1.0e-6f },
        { "dc.flac", &flac, 1.0e-6f },
        { "dc.ogg", &ogg, 0.05f },
    };

    for (const auto& c : cases)
    {
        auto file = files.folder.getChildFile (c.name);
        {
            auto out = std::make_unique<juce::FileOutputStream> (file);
            std::unique_ptr<juce::AudioFormatWriter> writer (c.format->createWriterFor (
                out.get(), rate, 2, 16, {}, c.format == &ogg ? 5 : 0));
            ASSERT_NE (writer, nullptr) << c.name;
            out.release();
            juce::AudioBuffer<float> b (2, 44100);
            juce::FloatVectorOperations::fill (b.getWritePointer (0), fileLeft, 44100);
            juce::FloatVectorOperations::fill (b.getWritePointer (1), fileRight, 44100);
            writer->writeFromAudioSampleBuffer (b, 0, 44100);
        }

        ASSERT_TRUE (player.loadFile (juce::URL (file))) << c.name;
        // Each format's file of 44100 samples must read back as about one second.
        EXPECT_NEAR (player.transport.getLengthInSeconds(), 1.0, 0.05) << c.name;
        for (int i = 0; i < 20; ++i)
            runBlock();
        const auto block = runBlock();
        EXPECT_NEAR (block.getSample (0, 100), organ + 0.5f * fileLeft, c.tolerance) << c.name;
        EXPECT_NEAR (block.getSample (1, 100), organ + 0.5f * fileRight, c.tolerance) << c.name;
    }
}

TEST_F (PlayerFixture, LoadedFilesAreMeasuredByTheMapWhoseClicksSeek)
{
    player.autoPlay = false;
    player.setSize (600, 520);
    auto& map = *player.loudnessMap;
    // A 600 × 520 player places the map at x 11, y 400, 578 wide and 100 high.
    EXPECT_EQ (map.getBounds(), juce::Rectangle<int> (11, 400, 578, 100));

    const auto file = files.wav ("two-seconds.wav", (int) (2 * rate));
    ASSERT_TRUE (player.loadFile (file));
    pumpMessages();
    // The map measures the file in the background; waiting until it is idle, for at most 20 s,
    // makes its length and points ready.
    ASSERT_TRUE (map.waitUntilIdle (20000));
    EXPECT_NEAR (map.getLengthSeconds(), 2.0, 1.0e-9);
    // One point for every 8 pixels of the strip: 578 / 8 = 72 points, the first of them at the
    // file's left level.
    EXPECT_EQ (map.getCurrentEntry().points.size(), (size_t) (578 / 8));
    EXPECT_NEAR (map.getCurrentEntry().points.front().first, fileLeft, 1.0e-3f);

    // A click at three quarters of the strip seeks there and clears the busy flag.
    const juce::Point<float> at (578.0f * 0.75f, 50.0f);
    const auto now = juce::Time::getCurrentTime();
    // A left-button release at x = 433.5 of 578, three quarters of the strip, which for two
    // seconds is 1.5 s.
    map.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                                   juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                   &map, &map, now, at, now, 1, false));
    EXPECT_FALSE (map.busy.load());
    // Without auto-play the file is stopped, yet the seek alone moves the position to 1.5 s within
    // 50 blocks.
    EXPECT_TRUE (playUntil ([&] { return std::abs (player.transport.getCurrentPosition() - 1.5) < 0.01; }, 50));

    // The player's own paint gives the map the position.
    player.createComponentSnapshot (player.getLocalBounds());
    // The map takes the position only when the player paints, which the snapshot makes happen.
    EXPECT_NEAR (map.positionSeconds.load(), player.transport.getCurrentPosition(), 0.05);
}
