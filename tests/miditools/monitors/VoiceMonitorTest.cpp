/*
 * Tests VoiceMonitor. showSequence turns a MIDI file's notes into an overview image with pitch
 * rows from bottom to top and time from left to right, and painting lays a background, that image
 * and a position line over one another. The timer polls positionCallback while a sequence is
 * shown, clicks pass a fraction of the width to seekCallback, and a drag is accepted only for a
 * single .mid path. fileOf builds MIDI files from note lists, and drawnArea and countDark measure
 * in pixels what was drawn. Each monitor gets its size before showSequence, because a monitor
 * without area keeps no image.
 */
#include "miditools/monitors/VoiceMonitor.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    struct Note
    {
        int number;
        int velocity;
        // Times are in ticks, at 480 ticks per quarter note as set in fileOf.
        double on;
        double off;   // below 0: no note-off
    };

    juce::MidiFile fileOf (const std::vector<std::vector<Note>>& tracks)
    {
        juce::MidiFile file;
        file.setTicksPerQuarterNote (480);

        for (const auto& notes : tracks)
        {
            juce::MidiMessageSequence track;

            for (const auto& n : notes)
            {
                // Every note goes on channel 1, with its velocity narrowed to a byte.
                track.addEvent (juce::MidiMessage::noteOn (1, n.number, (juce::uint8) n.velocity), n.on);

                if (n.off >= 0)
                    track.addEvent (juce::MidiMessage::noteOff (1, n.number), n.off);
            }

            // updateMatchedPairs links each note-on to its note-off in JUCE, so the monitor can
            // find where notes end. A note without a note-off stays unmatched.
            track.updateMatchedPairs();
            file.addTrack (track);
        }

        return file;
    }

    struct Sized
    {
        // The default size, 400 by 240, is used by tests that don't pass one.
        Sized (int w = 400, int h = 240) { monitor.setSize (w, h); }
        VoiceMonitor monitor;
    };

    /** Pixels that differ from the image's background colour. */
    juce::Rectangle<int> drawnArea (const juce::Image& image, juce::Colour background)
    {
        // The bounds start inverted, so right stays -1 when no pixel differs and an empty
        // rectangle is returned.
        int left = image.getWidth(), right = -1, top = image.getHeight(), bottom = -1;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getARGB() != background.getARGB())
                {
                    left = std::min (left, x);
                    right = std::max (right, x);
                    top = std::min (top, y);
                    bottom = std::max (bottom, y);
                }

        // right and bottom are inclusive pixel indices, hence the +1: one differing pixel at (5,
        // 7) gives a rectangle at (5, 7) of size 1 by 1.
        return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
    }

    /** On a white background with full-velocity notes, only outlines are dark. */
    int countDark (const juce::Image& image)
    {
        int count = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getBrightness() < 0.6f)
                    ++count;

        return count;
    }
}

//==============================================================================
TEST (VoiceMonitorOverview, OnePitchSitsInTheMiddleOfTwentyFourRows)
{
    Sized s (400, 240);
    // The colour is set before showSequence, and drawnArea compares pixels with this same value.
    s.monitor.imageBackgroundColour = juce::Colour (0xFF2C2A2A);
    s.monitor.showSequence (fileOf ({ { { 64, 100, 0, 480 }, { 64, 100, 960, 1440 } } }));

    const auto& image = s.monitor.getOverviewImage();
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 400, 240));
    EXPECT_EQ (image.getFormat(), juce::Image::RGB);

    // Row height 240 / 24 = 10 (not above 240 / 10), bar centred on the middle.
    const auto area = drawnArea (image, s.monitor.imageBackgroundColour);
    // A single pitch gives 24 rows of 10 pixels, centred at y 120, so the bar should span about
    // 115 to 125.
    EXPECT_NEAR (area.getY(), 115, 1);
    EXPECT_NEAR (area.getBottom(), 125, 1);
    EXPECT_EQ (area.getX(), 0);
}

TEST (VoiceMonitorOverview, LowestAtTheBottomHighestAtTheTopTimeLeftToRight)
{
    Sized s (400, 200);
    const auto bg = s.monitor.imageBackgroundColour;
    // Notes 50 and 60, widened to 49..61: 12 rows, r = 200 / 12 = 16.7 (not above 20).
    s.monitor.showSequence (fileOf ({ { { 50, 127, 0, 100 } }, { { 60, 127, 300, 400 } } }));

    const auto& image = s.monitor.getOverviewImage();
    const auto r = 200.0f / 12.0f;
    // Note 50 is row 1 of the 12 rows from 49 to 61: 200 - 16.67 - (183.33 / 12) gives about
    // 168.1. Note 60 in row 11 gives about 15.3.
    const auto yLow = 200.0f - r - 1.0f * (200.0f - r) / 12.0f;
    const auto yHigh = 200.0f - r - 11.0f * (200.0f - r) / 12.0f;

    // A clipped image has its own origin, so the x values below are relative to the clip's left
    // edge.
    const auto low = drawnArea (image.getClippedImage ({ 0, 0, 100, 200 }), bg);
    const auto high = drawnArea (image.getClippedImage ({ 300, 0, 100, 200 }), bg);
    EXPECT_NEAR (low.getY(), yLow, 1.0);
    EXPECT_NEAR (high.getY(), yHigh, 1.0);
    EXPECT_NEAR (low.getHeight(), r, 1.5);

    // x = (t - first) x width / (last - first); w = x2 - x - 1.
    EXPECT_EQ (low.getX(), 0);
    // Events run from tick 0 to tick 400 over 400 pixels, so the first note ends at x 100 and is
    // 100 - 0 - 1 = 99 wide.
    EXPECT_NEAR (low.getRight(), 99, 1);
    EXPECT_EQ (high.getX(), 0);   // the second bar begins at x = 300
    EXPECT_NEAR (high.getRight(), 99, 1);
    EXPECT_EQ (drawnArea (image.getClippedImage ({ 100, 0, 200, 200 }), bg), juce::Rectangle<int>());
}

TEST (VoiceMonitorOverview, BrightnessFollowsVelocityWithinHalfToFull)
{
    Sized s (300, 200);
    s.monitor.noteColour = juce::Colour (0xFFB6D4D0);
    // Velocities 127, 20 and 90 follow each other, each note taking 100 of the 300 pixels.
    s.monitor.showSequence (fileOf ({ { { 60, 127, 0, 100 }, { 61, 20, 100, 200 }, { 62, 90, 200, 300 } } }));

    const auto& image = s.monitor.getOverviewImage();
    const auto hue = s.monitor.noteColour.getHue();
    const auto sat = s.monitor.noteColour.getSaturation();
    // The brightest pixel of a column is inside the bar, clear of its outline.
    const auto brightnessAt = [&] (int x)
    {
        auto brightest = s.monitor.imageBackgroundColour;

        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getBrightness() > brightest.getBrightness())
                brightest = image.getPixelAt (x, y);

        return brightest;
    };

    const auto full = brightnessAt (50), quiet = brightnessAt (150), middle = brightnessAt (250);
    EXPECT_NEAR (full.getBrightness(), 1.0f, 0.02f);
    // The expected values amount to velocity / 127 with a floor of 0.5. 127 gives 1.0 and 90 gives
    // about 0.71, while 20 would give 0.16 and is raised to 0.5.
    EXPECT_NEAR (quiet.getBrightness(), 0.5f, 0.02f);
    EXPECT_NEAR (middle.getBrightness(), 90.0f / 127.0f, 0.02f);
    // Only brightness follows velocity; hue and saturation stay those of noteColour.
    EXPECT_NEAR (full.getHue(), hue, 0.02f);
    EXPECT_NEAR (quiet.getSaturation(), sat, 0.03f);
}

TEST (VoiceMonitorOverview, ANoteWithoutNoteOffIsTwoPixelsWide)
{
    Sized s;
    s.monitor.showSequence (fileOf ({ { { 60, 100, 0, -1 } } }));
    const auto area = drawnArea (s.monitor.getOverviewImage(), s.monitor.imageBackgroundColour);
    EXPECT_EQ (area.getX(), 0);
    EXPECT_EQ (area.getWidth(), 2);

    // Among other notes, at its own place.
    s.monitor.showSequence (fileOf ({ { { 60, 100, 0, 100 }, { 72, 100, 200, -1 }, { 60, 100, 300, 400 } } }));
    const auto& image = s.monitor.getOverviewImage();
    // Only note 72 at tick 200 falls in this clip. With ticks 0 to 400 across 400 pixels it starts
    // at x 200, which is 50 within the clip.
    const auto lone = drawnArea (image.getClippedImage ({ 150, 0, 140, 240 }), s.monitor.imageBackgroundColour);
    EXPECT_EQ (lone.getX(), 200 - 150);
    EXPECT_GE (lone.getWidth(), 2);
    EXPECT_LE (lone.getWidth(), 3);
}

TEST (VoiceMonitorOverview, OutlinesOnlyForFewWideRows)
{
    // 100 note-ons on 400 pixels: 4 pixels per note, no outlines.
    std::vector<Note> many;
    for (int i = 0; i < 100; ++i)
        many.push_back ({ 60 + (i % 3), 127, i * 10.0, i * 10.0 + 8 });

    Sized a (400, 240);
    a.monitor.imageBackgroundColour = juce::Colours::white;
    a.monitor.showSequence (fileOf ({ many }));
    // On a white background with no outlines no pixel is dark.
    EXPECT_EQ (countDark (a.monitor.getOverviewImage()), 0);

    // 79 notes: just above 5 pixels each, rows of 240 / 5 -> 24 (limited by 240 / 10).
    many.resize (79);
    Sized b (400, 240);
    b.monitor.imageBackgroundColour = juce::Colours::white;
    b.monitor.showSequence (fileOf ({ many }));
    EXPECT_GT (countDark (b.monitor.getOverviewImage()), 100);

    // Few notes but many rows of 2 pixels: no outlines either.
    Sized c (400, 100);
    c.monitor.imageBackgroundColour = juce::Colours::white;
    // The pitch range 10 to 120 spreads few notes over many thin rows.
    c.monitor.showSequence (fileOf ({ { { 10, 127, 0, 100 }, { 120, 127, 100, 200 } } }));
    EXPECT_EQ (countDark (c.monitor.getOverviewImage()), 0);
}

TEST (VoiceMonitorOverview, SequencesWithoutNotesOrLengthOrArea)
{
    Sized s;
    const auto bg = s.monitor.imageBackgroundColour;

    // No tracks: nothing drawn, no image.
    s.monitor.showSequence (juce::MidiFile());
    // An empty MidiFile yields no image at all, not a blank one.
    EXPECT_FALSE (s.monitor.getOverviewImage().isValid());

    // Tracks without note-ons: the image is only the background.
    juce::MidiFile controllersOnly;
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 0);
    track.addEvent (juce::MidiMessage::controllerEvent (1, 7, 90), 480);
    controllersOnly.addTrack (track);
    s.monitor.showSequence (controllersOnly);
    ASSERT_TRUE (s.monitor.getOverviewImage().isValid());
    // Here the image exists but no pixel differs from its background.
    EXPECT_EQ (drawnArea (s.monitor.getOverviewImage(), bg), juce::Rectangle<int>());

    // Every event at one time: no division by zero, the chord drawn at the left edge.
    s.monitor.showSequence (fileOf ({ { { 60, 100, 0, 0 }, { 64, 100, 0, 0 }, { 67, 100, 0, 0 } } }));
    const auto area = drawnArea (s.monitor.getOverviewImage(), bg);
    EXPECT_EQ (area.getX(), 0);
    EXPECT_EQ (area.getWidth(), 2);
    EXPECT_GT (area.getHeight(), 0);

    // A monitor without area keeps no image.
    VoiceMonitor empty;
    empty.showSequence (fileOf ({ { { 60, 100, 0, 10 } } }));
    // The monitor was never given a size.
    EXPECT_FALSE (empty.getOverviewImage().isValid());
}

//==============================================================================
TEST (VoiceMonitorDisplay, PaintsBackgroundOverviewAndPositionLine)
{
    Sized s (200, 100);
    auto& m = s.monitor;
    m.backgroundColour = juce::Colour (0xFF2C2A2A);
    m.positionLineColour = juce::Colour (0xFFBAF4FF);
    m.imageBackgroundColour = juce::Colour (0xFF103010);

    auto snap = m.createComponentSnapshot (m.getLocalBounds());
    EXPECT_EQ (snap.getPixelAt (100, 50), m.backgroundColour);

    float playerPosition = 0.25f;
    m.positionCallback = [&] { return playerPosition; };
    // Calling timerCallback directly polls the position without waiting for a real timer.
    m.timerCallback();
    snap = m.createComponentSnapshot (m.getLocalBounds());
    EXPECT_EQ (snap.getPixelAt (50, 10), m.backgroundColour) << "no line until a sequence is shown";

    m.showSequence (fileOf ({ { { 60, 100, 0, 480 }, { 67, 100, 480, 960 } } }));
    // A line is painted only after both showSequence and setShowingSequence (true).
    m.setShowingSequence (true);
    snap = m.createComponentSnapshot (m.getLocalBounds());
    // Position 0.25 of 200 pixels puts a one-pixel line at x 50, from the top row to the bottom
    // row.
    EXPECT_EQ (snap.getPixelAt (50, 0), m.positionLineColour);
    EXPECT_EQ (snap.getPixelAt (50, 99), m.positionLineColour);
    EXPECT_NE (snap.getPixelAt (49, 0), m.positionLineColour);
    EXPECT_NE (snap.getPixelAt (51, 0), m.positionLineColour);
    // The overview is painted over the monitor, so the top right pixel, away from both notes,
    // shows the image background.
    EXPECT_EQ (snap.getPixelAt (199, 0), m.imageBackgroundColour);

    juce::PNGImageFormat png;
    juce::File ("/tmp/zw6_voicemonitor.png").deleteFile();
    juce::FileOutputStream out (juce::File ("/tmp/zw6_voicemonitor.png"));
    png.writeImageToStream (m.createComponentSnapshot (m.getLocalBounds(), true, 2.0f), out);

    playerPosition = 0.5f;
    m.timerCallback();
    EXPECT_FLOAT_EQ (m.getPosition(), 0.5f);
    snap = m.createComponentSnapshot (m.getLocalBounds());
    // Position 0.5 moves the line to x 100.
    EXPECT_EQ (snap.getPixelAt (100, 40), m.positionLineColour);

    // clearSequence resets the showing flag, the image and the position, and painting falls back
    // to backgroundColour.
    m.clearSequence();
    EXPECT_FALSE (m.isShowingSequence());
    EXPECT_FALSE (m.getOverviewImage().isValid());
    EXPECT_FLOAT_EQ (m.getPosition(), 0.0f);
    snap = m.createComponentSnapshot (m.getLocalBounds());
    EXPECT_EQ (snap.getPixelAt (100, 40), m.backgroundColour);
}

TEST (VoiceMonitorDisplay, PositionsFromThePlayerAreKeptWithinRange)
{
    Sized s;
    // Each pair is the callback's value and the kept position: values are clamped to 0 to 1, while
    // NaN and infinity both become 0.
    const std::vector<std::pair<float, float>> cases {
        { 0.3f, 0.3f }, { -0.2f, 0.0f }, { 1.7f, 1.0f },
        { std::nanf (""), 0.0f }, { INFINITY, 0.0f },
    };

    for (const auto& [given, kept] : cases)
    {
        // The lambda captures its own copy of the value, so each case returns its own number.
        s.monitor.positionCallback = [v = given] { return v; };
        s.monitor.timerCallback();
        EXPECT_FLOAT_EQ (s.monitor.getPosition(), kept) << given;
    }
}

TEST (VoiceMonitorDisplay, TheTimerAsksThePlayerWhileASequenceIsShown)
{
    Sized s;
    int asked = 0;
    s.monitor.positionCallback = [&] { ++asked; return 0.4f; };

    // Without a sequence there is no line to move: the timer does not run.
    ASSERT_TRUE (MessagePump::timerTicks (3, 50));   // a running timer of the monitor's would have asked
    EXPECT_FALSE (s.monitor.isFollowingPosition());
    EXPECT_EQ (asked, 0);

    s.monitor.showSequence (fileOf ({ { { 60, 100, 0, 480 } } }));
    s.monitor.setShowingSequence (true);
    EXPECT_TRUE (s.monitor.isFollowingPosition());
    // The monitor's own timer now runs, and the test waits until it has polled twice.
    EXPECT_TRUE (MessagePump::until ([&] { return asked >= 2; }));

    EXPECT_GE (asked, 2);
    EXPECT_FLOAT_EQ (s.monitor.getPosition(), 0.4f);
    EXPECT_TRUE (s.monitor.isFollowingPosition()) << "a shown sequence keeps being followed while it stands";

    s.monitor.clearSequence();
    EXPECT_FALSE (s.monitor.isFollowingPosition());
    // Following goes with the showing flag: it resumes after setShowingSequence (true) even though
    // the sequence was cleared.
    s.monitor.setShowingSequence (true);
    EXPECT_TRUE (s.monitor.isFollowingPosition());
    s.monitor.setShowingSequence (false);
    EXPECT_FALSE (s.monitor.isFollowingPosition());
}

//==============================================================================
namespace
{
    void clickAt (VoiceMonitor& monitor, float x)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        // A synthetic left-button event at (x, 10) is handed straight to mouseDown, with the
        // monitor as both event and original component.
        const juce::MouseEvent e (source, { x, 10.0f }, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  &monitor, &monitor, juce::Time::getCurrentTime(), { x, 10.0f },
                                  juce::Time::getCurrentTime(), 1, false);
        monitor.mouseDown (e);
    }
}

TEST (VoiceMonitorInput, ClicksSeekOnlyWhileASequenceIsShown)
{
    Sized s (400, 100);
    std::vector<float> seeks;
    s.monitor.seekCallback = [&] (float f) { seeks.push_back (f); };

    // No sequence is shown yet, so the click is ignored.
    clickAt (s.monitor, 100.0f);
    EXPECT_TRUE (seeks.empty());

    s.monitor.showSequence (fileOf ({ { { 60, 100, 0, 480 } } }));
    s.monitor.setShowingSequence (true);
    clickAt (s.monitor, 100.0f);
    clickAt (s.monitor, 0.0f);
    ASSERT_EQ (seeks.size(), 2u);
    // x 100 of 400 pixels gives 0.25.
    EXPECT_FLOAT_EQ (seeks[0], 0.25f);
    EXPECT_FLOAT_EQ (seeks[1], 0.0f);

    s.monitor.clearSequence();
    clickAt (s.monitor, 300.0f);
    // After clearSequence clicks no longer seek.
    EXPECT_EQ (seeks.size(), 2u);

    // Without a seek callback a click is harmless.
    s.monitor.seekCallback = nullptr;
    s.monitor.setShowingSequence (true);
    // The showing flag is set again with no callback left; the test only requires that the click
    // does not fail.
    clickAt (s.monitor, 300.0f);
}

TEST (VoiceMonitorInput, OnlyOneMidFileIsTakenFromADrop)
{
    VoiceMonitor monitor;
    const juce::StringArray one { "/music/song.mid" };
    // Without a fileCallback even a single .mid file is refused.
    EXPECT_FALSE (monitor.isInterestedInFileDrag (one)) << "no file callback";

    juce::StringArray loaded;
    monitor.fileCallback = [&] (const juce::String& path) { loaded.add (path); };

    // The expectations accept the extension ".mid" in any letter case, only as the final
    // extension, and only when exactly one file is dragged.
    const std::vector<std::pair<juce::StringArray, bool>> cases {
        { { "/music/song.mid" }, true },
        { { "/music/SONG.MID" }, true },
        { { "/music/Song.Mid" }, true },
        { { "/music/song.midi" }, false },
        { { "/music/song.mid.txt" }, false },
        { { "/music/song.wav" }, false },
        { { "/music/a.mid", "/music/b.mid" }, false },
        { {}, false },
    };

    for (const auto& [files, interested] : cases)
        EXPECT_EQ (monitor.isInterestedInFileDrag (files), interested) << files.joinIntoString (",");

    monitor.filesDropped ({ "/music/SONG.MID" }, 10, 10);
    monitor.filesDropped ({}, 10, 10);
    // The path reaches fileCallback unchanged, and the empty drop adds nothing.
    EXPECT_EQ (loaded, juce::StringArray ({ "/music/SONG.MID" }));
}
