// The loudness map: bars measured on files of known level, the digest cache, seeking by a
// click, and loads that interrupt an analysis.

#include "services/QvoLoudnessMapVewer.h"
#include "support/TestOutput.h"

#include <gtest/gtest.h>

#include <juce_cryptography/juce_cryptography.h>

namespace
{
/** A stereo file whose left channel peaks at left (n) and right at right (n) in slot n of
    slotLength samples. */
juce::File writeLevels (const juce::String& name, juce::AudioFormat& format, int slots, int slotLength,
                        const std::function<float (int)>& left, const std::function<float (int)>& right,
                        int extraSamples = 0)
{
    // Each call rebuilds the file from nothing: the folder is made when absent and a file left by
    // an earlier run is deleted, so the writer never starts on old bytes.
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("maps").getChildFile (name);
    file.getParentDirectory().createDirectory();
    file.deleteFile();

    const int total = slots * slotLength + extraSamples;
    juce::AudioBuffer<float> buffer (2, total);
    buffer.clear();

    for (int i = 0; i < total; ++i)
    {
        // Samples past the last whole slot count as the last slot. With 10 slots of 100 and 35
        // extra, the total is 1035 samples, and sample 1020 gives slot 10, clamped to 9.
        const int slot = juce::jmin (i / slotLength, slots - 1);
        // A peak in the middle of each slot, quiet elsewhere.
        const bool peak = i % slotLength == slotLength / 2;
        // Off the peak every sample holds a floor of magnitude 0.01, so each slot's loudest sample
        // is the one at its middle: sample 220 of a 441-sample slot.
        buffer.setSample (0, i, peak ? left (slot) : 0.01f);
        buffer.setSample (1, i, peak ? right (slot) : -0.01f);
    }

    // A writer that gets made deletes the stream itself, so out lets go only once one exists; when
    // creation fails, out still owns and deletes the stream.
    auto out = std::unique_ptr<juce::OutputStream> (file.createOutputStream().release());
    // The tests' times rest on 44100 Hz: 441 samples make 10 ms, and 25 slots of 1764 make one
    // second. The 24-bit samples are far finer than the 1e-3 tolerance of the level checks.
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (out.get(), 44100.0, 2, 24, {}, 0));
    EXPECT_NE (writer, nullptr);

    if (writer != nullptr)
    {
        out.release();
        writer->writeFromAudioSampleBuffer (buffer, 0, total);
    }

    return file;
}

// A single left-button click at x, five pixels down, with the same time for press and release; the
// tests hand it straight to mouseUp.
juce::MouseEvent clickAt (juce::Component& c, int x)
{
    const juce::Point<float> p ((float) x, 5.0f);
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, p, now, 1, false);
}

// On a time-out, ASSERT_TRUE returns only from this helper; the calling test records the failure
// and goes on.
void loadAndWait (QvoLoudnessMapVewer& map, const juce::File& file)
{
    map.loadFile (file);
    ASSERT_TRUE (map.waitUntilIdle (20000));
}
}

TEST (LoudnessMap, BarsFollowThePeaksOfEachSlotInWavAndFlac)
{
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;

    for (auto* format : std::initializer_list<juce::AudioFormat*> { &wav, &flac })
    {
        // The tests expect one bar for each width of the first argument: 80 pixels over 8 gives 10
        // bars, matching the 10 slots written below.
        QvoLoudnessMapVewer map (8, juce::Colour (0xffffc0cb), juce::Colour (0xffffa500));
        map.setSize (80, 60);
        ASSERT_EQ (map.getNumPoints(), 10);

        // Left rises by tenths; right stays at a quarter.
        const auto file = writeLevels ("levels" + format->getFileExtensions()[0], *format, 10, 441,
                                       [] (int slot) { return 0.1f * (float) (slot + 1); },
                                       [] (int) { return 0.25f; });
        loadAndWait (map, file);

        // Ten slots of 441 samples at 44100 Hz are 4410 samples, so both the entry and the map
        // report 0.1 s.
        const auto entry = map.getCurrentEntry();
        ASSERT_EQ (entry.points.size(), 10u) << format->getFormatName();
        EXPECT_NEAR (entry.lengthSeconds, 0.1, 1.0e-9);
        EXPECT_NEAR (map.getLengthSeconds(), 0.1, 1.0e-9);

        for (size_t i = 0; i < entry.points.size(); ++i)
        {
            EXPECT_NEAR (entry.points[i].first, 0.1f * (float) (i + 1), 1.0e-3f) << i;
            EXPECT_NEAR (entry.points[i].second, 0.25f, 1.0e-3f) << i;
        }

        // The bar of a full-scale-ish slot fills most of its half; the quiet right bars a quarter.
        const auto image = map.getMapImage();
        // Bars are 8 pixels wide, so x = 8i+3 falls inside bar i, and row 30 is the middle.
        // Against a 30-pixel half, 0.25 reaches 7.5 pixels, between the 6 and 12 probed below the
        // middle, and 0.1 reaches 3, short of the 10 probed above it.
        EXPECT_GT (image.getPixelAt (8 * 9 + 3, 30 - 26).getAlpha(), 0) << "slot 10 reaches near the top";
        EXPECT_EQ (image.getPixelAt (8 * 0 + 3, 30 - 10).getAlpha(), 0) << "slot 1 stays low";
        EXPECT_GT (image.getPixelAt (8 * 5 + 3, 30 + 6).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (8 * 5 + 3, 30 + 12).getAlpha(), 0);
        EXPECT_FALSE (map.busy.load());
    }
}

TEST (LoudnessMap, ARemainderGivesOneMoreBarAndEmptyCasesNeverLoop)
{
    juce::WavAudioFormat wav;
    QvoLoudnessMapVewer map (8, juce::Colours::pink, juce::Colours::orange);
    map.setSize (80, 60);

    // The file's slots of 100 need not line up with the map's slots of 103; every peak is 0.5, so
    // only the bar count matters.
    const auto longer = writeLevels ("remainder.wav", wav, 10, 100, [] (int) { return 0.5f; }, [] (int) { return 0.5f; }, 35);
    loadAndWait (map, longer);
    EXPECT_EQ (map.getCurrentEntry().points.size(), 11u) << "1035 samples in slots of 103: ten and a short one";

    // Shorter than the number of slots, or a strip narrower than one slot: no analysis.
    const auto tiny = writeLevels ("tiny.wav", wav, 1, 5, [] (int) { return 0.5f; }, [] (int) { return 0.5f; });
    // Five samples are fewer than the ten bars, so the map loads no points.
    loadAndWait (map, tiny);
    EXPECT_TRUE (map.getCurrentEntry().points.empty());

    QvoLoudnessMapVewer narrow (8, juce::Colours::pink, juce::Colours::orange);
    // A 5-pixel strip is narrower than one 8-pixel bar, so there are no bars and nothing is
    // cached.
    narrow.setSize (5, 60);
    EXPECT_EQ (narrow.getNumPoints(), 0);
    loadAndWait (narrow, longer);
    EXPECT_TRUE (narrow.getCurrentEntry().points.empty());
    EXPECT_EQ (narrow.getCacheSize(), 0);

    // A file no format reads leaves the map as it was.
    const auto text = longer.getSiblingFile ("notes.txt");
    text.replaceWithText ("not audio");
    // Loading the longer file again first gives the map a non-empty entry, so the check can see
    // that the unreadable file leaves it alone.
    loadAndWait (map, longer);
    const auto before = map.getCurrentEntry();
    loadAndWait (map, text);
    EXPECT_EQ (map.getCurrentEntry().key, before.key);
    EXPECT_EQ (map.getCurrentEntry().points.size(), before.points.size());
}

TEST (LoudnessMap, SameContentsAreDrawnFromTheCacheWithoutReadingAudio)
{
    juce::WavAudioFormat wav;
    QvoLoudnessMapVewer map (8, juce::Colours::pink, juce::Colours::orange);
    map.setSize (160, 60);

    const auto first = writeLevels ("first.wav", wav, 20, 100, [] (int s) { return 0.04f * (float) s; }, [] (int) { return 0.3f; });
    const auto second = writeLevels ("second.wav", wav, 20, 100, [] (int) { return 0.9f; }, [] (int) { return 0.1f; });
    // The copy holds the same bytes under another name, and the cache is keyed on contents, as the
    // MD5 check below confirms.
    const auto copy = first.getSiblingFile ("copy of first.wav");
    ASSERT_TRUE (first.copyFileTo (copy));

    loadAndWait (map, first);
    const auto firstEntry = map.getCurrentEntry();
    loadAndWait (map, second);
    EXPECT_EQ (map.getNumAnalyses(), 2);

    loadAndWait (map, copy);
    EXPECT_EQ (map.getNumAnalyses(), 2) << "the copy's bytes were analysed before";
    EXPECT_EQ (map.getCurrentEntry().key, firstEntry.key);
    EXPECT_EQ (map.getCurrentEntry().points, firstEntry.points);
    // The copy found the first file's entry, so the cache holds two entries, not three.
    EXPECT_EQ (map.getCacheSize(), 2);

    juce::MemoryBlock bytes;
    first.loadFileAsData (bytes);
    EXPECT_EQ (firstEntry.key, juce::MD5 (bytes).toHexString());
    EXPECT_EQ (QvoLoudnessMapVewer::digestOf (first.getSiblingFile ("missing.wav")), juce::String::repeatedString ("0", 32));
}

TEST (LoudnessMap, AClickSeeksUnlessBusyAndTheTimeStaysInTheFile)
{
    juce::WavAudioFormat wav;
    QvoLoudnessMapVewer map (8, juce::Colours::pink, juce::Colours::orange);
    // With a width of 200, each expected time is x / 200 of the one-second file: 50 gives 0.25 s
    // and 200 gives 1.0 s, while 260 would give 1.3 s but stays at the end.
    map.setSize (200, 60);

    std::vector<double> seeks;
    map.onSeek = [&] (double t) { seeks.push_back (t); };

    map.mouseUp (clickAt (map, 100));
    EXPECT_TRUE (seeks.empty()) << "nothing loaded";

    const auto file = writeLevels ("seek.wav", wav, 25, 1764, [] (int) { return 0.5f; }, [] (int) { return 0.5f; });   // 1 s
    loadAndWait (map, file);

    for (auto x : { 0, 50, 100, 200, 260 })
        map.mouseUp (clickAt (map, x));

    ASSERT_EQ (seeks.size(), 5u);
    EXPECT_NEAR (seeks[0], 0.0, 1.0e-9);
    EXPECT_NEAR (seeks[1], 0.25, 1.0e-9);
    EXPECT_NEAR (seeks[2], 0.5, 1.0e-9);
    EXPECT_NEAR (seeks[3], 1.0, 1.0e-9);
    EXPECT_NEAR (seeks[4], 1.0, 1.0e-9) << "clamped to the file's end";
    EXPECT_TRUE (map.busy.load());

    // Played part greyed, cursor and busy icon drawn: kept as a picture.
    map.positionSeconds = 0.4;
    TestOutput::writePng (map.createComponentSnapshot (map.getLocalBounds()), "services", "loudness-map.png");
}

TEST (LoudnessMap, ALoadDuringAnAnalysisReplacesItAndOnlyWholeMapsAreKept)
{
    juce::WavAudioFormat wav;
    QvoLoudnessMapVewer map (2, juce::Colours::pink, juce::Colours::orange);
    // 4000 pixels over 2 gives 2000 bars, one for each slot of both files. The big file is 4.41
    // million samples (100 s), against 20000 for the small one.
    map.setSize (4000, 60);

    // Long enough that the first analysis is still running when the second file arrives.
    const auto big = writeLevels ("big.wav", wav, 2000, 2205, [] (int) { return 0.5f; }, [] (int) { return 0.5f; });
    const auto small = writeLevels ("small.wav", wav, 2000, 10, [] (int) { return 0.7f; }, [] (int) { return 0.2f; });

    for (int round = 0; round < 5; ++round)
    {
        map.loadFile (big);
        // Waits of 0, 3, 6, 9 and 12 ms let the second load arrive at different points in the
        // first analysis.
        juce::Thread::sleep (round * 3);
        map.loadFile (small);
        ASSERT_TRUE (map.waitUntilIdle (20000));

        const auto entry = map.getCurrentEntry();
        EXPECT_EQ (entry.key, QvoLoudnessMapVewer::digestOf (small));
        EXPECT_EQ (entry.points.size(), 2000u);
    }

    // Every kept map is whole: an interrupted analysis is never cached.
    EXPECT_LE (map.getCacheSize(), 2);
    // Loading big once more must give all 2000 bars, whether from a finished analysis in the cache
    // or from a fresh one; the longer wait allows for a whole 100 s file.
    map.loadFile (big);
    ASSERT_TRUE (map.waitUntilIdle (60000));
    EXPECT_EQ (map.getCurrentEntry().points.size(), 2000u);
}
