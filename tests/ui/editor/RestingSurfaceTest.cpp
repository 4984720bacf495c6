// The surface at rest: with nothing changing the refresh rests and the window repaints
// nothing, a note wakes it and its light, a hidden editor neither refreshes nor paints, and the
// page backgrounds under a scaled surface look as before while drawn from a scaled copy.

#include "EditorOnScreen.h"
#include "core/ActionMessages.h"
#include "support/MessagePump.h"
#include "ui/editor/DisplayRefreshRules.h"
#include "widgets/CachedBackgroundImage.h"
#include "widgets/ImgAnimation.h"
#include "widgets/QvoVuMeter3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <dlfcn.h>
#include <poll.h>
#include <fstream>
#include <sstream>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

using namespace EditorTesting;

namespace
{
    /** Timer descriptors disarmed before they could tick once: armed only to be stopped
        again, two system calls for nothing. Counted for the whole program. */
    std::atomic<int> timersStoppedUnfired { 0 };

    struct ArmedTimer
    {
        std::atomic<long long> at { 0 }, firstTickNs { 0 };   // when armed, and its first tick from then
    };
    std::array<ArmedTimer, 1024> armedTimers;

    long long steadyNs()
    {
        timespec t {};
        clock_gettime (CLOCK_MONOTONIC, &t);
        return (long long) t.tv_sec * 1000000000LL + t.tv_nsec;
    }
}

// Sees the calls on their way to the C library: the window's frame clock and the
// refresh's clock are timer descriptors, each start and stop a system call.
extern "C" int timerfd_settime (int fd, int flags, const itimerspec* value, itimerspec* old) noexcept
{
    using Function = int (*) (int, int, const itimerspec*, itimerspec*) noexcept;
    static const auto original = reinterpret_cast<Function> (dlsym (RTLD_NEXT, "timerfd_settime"));

    if (value != nullptr && fd >= 0 && fd < (int) armedTimers.size())
    {
        auto& timer = armedTimers[(size_t) fd];
        const auto firstTick = (long long) value->it_value.tv_sec * 1000000000LL + value->it_value.tv_nsec;
        const auto now = steadyNs();

        if (firstTick != 0)
        {
            timer.at = now;
            timer.firstTickNs = firstTick;
        }
        else if (const auto armedAt = timer.at.exchange (0); armedAt != 0 && now - armedAt < timer.firstTickNs)
        {
            timersStoppedUnfired.fetch_add (1, std::memory_order_relaxed);
        }
    }
    return original (fd, flags, value, old);
}

namespace
{
    /** Waits of the message thread for one descriptor alone, with no time limit: how the
        display's library waits for the answer to a question it sent (a round trip, two
        wake-ups of the thread). The framework's own waits are on all of its descriptors
        at once, with a limit. Counted while `countDisplayWaits` is set. */
    std::atomic<int> displayWaits { 0 };
    std::atomic<bool> countDisplayWaits { false };
}

extern "C" int poll (pollfd* fds, nfds_t count, int timeout)
{
    using Function = int (*) (pollfd*, nfds_t, int);
    static const auto original = reinterpret_cast<Function> (dlsym (RTLD_NEXT, "poll"));

    if (countDisplayWaits.load (std::memory_order_relaxed) && count == 1 && timeout < 0 && fds[0].events == POLLIN
        && juce::MessageManager::getInstanceWithoutCreating() != nullptr
        && juce::MessageManager::getInstanceWithoutCreating()->isThisTheMessageThread())
        displayWaits.fetch_add (1, std::memory_order_relaxed);

    return original (fds, count, timeout);
}

namespace
{
    /** Lies over the whole editor, takes no clicks, and counts what the window repaints. */
    struct PaintCounter : juce::Component
    {
        PaintCounter() { setInterceptsMouseClicks (false, false); }
        void paint (juce::Graphics& g) override
        {
            ++paints;
            areas.add (g.getClipBounds());
        }
        void reset() { paints = 0; areas.clear(); }
        int paints = 0;
        juce::Array<juce::Rectangle<int>> areas;
    };

    struct CountedEditor : EditorOnScreen
    {
        CountedEditor()
        {
            // Every vertical blank of the window reads the refresh's clock, and the
            // window's queued repaints go out at the same blanks: counted here, they set
            // the windows the tests look through. The clock moves a whole refresh period
            // on at each blank, so that each is one at which a shown editor refreshes,
            // however late the blanks come on a loaded machine.
            editor->refreshClock = [this]
            {
                ++blanks;
                return clock += 100.0;
            };
            editor->addAndMakeVisible (counter);
            counter.setBounds (editor->getLocalBounds());

            // While the window waited for its focus (which windows of tests beside this
            // one may hold for a while) the refresh may already have come to rest on the
            // clock of the window system: a message wakes it, as any message does, so that
            // the tests count from a running refresh.
            editor->actionListenerCallback (ActionMessages::updateUI);
            blanksPass (3);   // the first refreshes set every widget once
        }

        ~CountedEditor() { editor->removeChildComponent (&counter); }

        ImgAnimation* animation (const juce::String& id)
        {
            for (auto* a : surface().getWidgetLists().animations)
                if (a->getComponentID() == id)
                    return a;
            return nullptr;
        }

        /** Pumps until the condition holds (or a bound far beyond any normal delay). */
        bool eventually (const std::function<bool()>& condition)
        {
            return MessagePump::until (condition);
        }

        /** Pumps until the window has had this many more vertical blanks. */
        bool blanksPass (int count)
        {
            const int target = blanks + count;
            return MessagePump::until ([this, target] { return blanks >= target; });
        }

        PaintCounter counter;
        int blanks = 0;
        double clock = juce::Time::getMillisecondCounterHiRes();
    };

    /** The timer descriptors of this process that the kernel has armed with a period
        shorter than periodMs: read from /proc, whatever the code says of its clocks. */
    int timersArmedFasterThan (double periodMs)
    {
        int armed = 0;
        for (const auto& entry : juce::File ("/proc/self/fd").findChildFiles (juce::File::findFilesAndDirectories, false))
        {
            char target[256] = {};
            const auto length = ::readlink (entry.getFullPathName().toRawUTF8(), target, sizeof (target) - 1);
            if (length <= 0 || juce::String (target, (size_t) length) != "anon_inode:[timerfd]")
                continue;

            // "it_value: (s, ns)" is what is left until the next tick (0 when disarmed),
            // "it_interval: (s, ns)" the period.
            std::ifstream info ("/proc/self/fdinfo/" + entry.getFileName().toStdString());
            std::string line;
            long long valueSec = 0, valueNs = 0, intervalSec = 0, intervalNs = 0;
            while (std::getline (info, line))
            {
                if (line.rfind ("it_value:", 0) == 0)
                    std::sscanf (line.c_str(), "it_value: (%lld, %lld)", &valueSec, &valueNs);
                else if (line.rfind ("it_interval:", 0) == 0)
                    std::sscanf (line.c_str(), "it_interval: (%lld, %lld)", &intervalSec, &intervalNs);
            }
            const bool running = valueSec != 0 || valueNs != 0;
            const double intervalMs = (double) intervalSec * 1000.0 + (double) intervalNs / 1.0e6;
            if (running && intervalMs > 0.0 && intervalMs < periodMs)
                ++armed;
        }
        return armed;
    }

    /** The caret inside a text field (a child of its text holder). */
    juce::CaretComponent* caretOf (juce::Component& c)
    {
        if (auto* caret = dynamic_cast<juce::CaretComponent*> (&c))
            return caret;
        for (auto* child : c.getChildren())
            if (auto* caret = caretOf (*child))
                return caret;
        return nullptr;
    }

    /** Whether the caret's blink timer runs: the framework's timer, a private base of the
        caret, reached by the one cast that may name it. */
    bool blinks (juce::CaretComponent& caret)
    {
        return ((juce::Timer*) &caret)->isTimerRunning();
    }
}

namespace
{
    /** Blocks of 256 samples without MIDI: the rotors turn, nothing is played. */
    void playSilentBlocks (juce::AudioProcessor& processor, int blocks)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        for (int block = 0; block < blocks; ++block)
        {
            juce::MidiBuffer midi;
            buffer.clear();
            processor.processBlock (buffer, midi);
        }
    }
}

TEST (RestingSurface, NothingChangingRestsTheRefreshAndANoteWakesItAndItsLight)
{
    CountedEditor e;

    // What the refresh drives: rotors, lights and meters, in editor coordinates.
    juce::Array<juce::Rectangle<int>> driven;
    for (auto* c : e.surface().getWidgetLists().animations)
        driven.add (e.editor->getLocalArea (c, c->getLocalBounds()));
    for (auto* c : e.surface().getWidgetLists().barMeters)
        driven.add (e.editor->getLocalArea (c, c->getLocalBounds()));
    const auto paintsOverDriven = [&]
    {
        int n = 0;
        for (auto& a : e.counter.areas)
            for (auto& d : driven)
                if (a.intersects (d))
                {
                    ++n;
                    break;
                }
        return n;
    };

    // The organ is prepared, as a host or device does, and plays nothing.
    e.processor->prepareToPlay (48000.0, 256);

    // The first refreshes set every widget once; nothing moving, the refresh then rests:
    // it lets the window's vertical blank go.
    ASSERT_TRUE (e.eventually ([&] { return e.processor->displayWake.isResting(); })) << "the refresh never rested";

    // Blanks of the window, counted by a listener of the test's own, pass with no
    // refresh and nothing repainted where the refresh draws. (Other windows on a shared
    // test display may uncover parts of this one now and then, which repaints them.)
    int windowBlanks = 0;
    juce::VBlankAttachment counting (e.editor.get(), [&windowBlanks] { ++windowBlanks; });
    ASSERT_TRUE (e.eventually ([&] { return windowBlanks >= 2; })) << "the window's vertical blank stopped";
    e.counter.reset();
    const int refreshesAtRest = e.blanks;
    ASSERT_TRUE (e.eventually ([&] { return windowBlanks >= 17; })) << "the window's vertical blank stopped";
    EXPECT_EQ (e.blanks, refreshesAtRest) << "the refresh ran while nothing moved";
    EXPECT_LE (paintsOverDriven(), 2);

    // A note reaches the organ: the refresh wakes, its activity light comes on, and the
    // window repaints that light's place (with the meters, which the note moves too).
    auto* light = e.animation ("led_MidiUpper");
    ASSERT_NE (light, nullptr);
    const auto lightArea = e.editor->getLocalArea (light, light->getLocalBounds()).expanded (2);
    e.counter.reset();
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    e.processor->processBlock (buffer, midi);
    EXPECT_TRUE (e.eventually ([&]
    {
        for (auto& a : e.counter.areas)
            if (a.contains (lightArea.reduced (2)))
                return true;
        return false;
    })) << "the light at " << lightArea.toString() << " was not repainted";
    EXPECT_GT (e.blanks, refreshesAtRest) << "the note did not wake the refresh";
}

TEST (RestingSurface, AHiddenEditorNeitherRefreshesNorPaints)
{
    CountedEditor e;
    e.editor->setVisible (false);

    // A repaint the window had queued, or an exposure the window system had sent, before
    // it was hidden may still land: wait until ten blanks in a row have painted nothing.
    for (int i = 0; i < 40; ++i)
    {
        e.counter.reset();
        e.blanksPass (10);
        if (e.counter.paints == 0)
            break;
    }

    // 15 blanks, each one at which a shown editor would refresh and paint the light.
    e.counter.reset();
    e.processor->upperMidiActivity = 3;
    ASSERT_TRUE (e.blanksPass (15)) << "the window's vertical blank stopped";
    EXPECT_EQ (e.processor->upperMidiActivity.load(), 3) << "the refresh did not run";
    EXPECT_EQ (e.counter.paints, 0);

    // Shown again, the refresh takes up the light where it stood.
    e.editor->setVisible (true);
    EXPECT_TRUE (e.eventually ([&] { return e.processor->upperMidiActivity.load() == 0 && e.counter.paints > 0; }));
    EXPECT_EQ (e.processor->upperMidiActivity.load(), 0);
    EXPECT_GT (e.counter.paints, 0);
}

TEST (RestingSurface, ScaledBackgroundLooksAsBeforeAndIsScaledOnce)
{
    // A picture with fine detail (a checker of one-pixel squares and a gradient), drawn
    // under the largest window's scale by the framework and by the cached background.
    juce::Image picture (juce::Image::ARGB, 200, 150, false);
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            picture.setPixelAt (x, y, ((x / 4 + y / 4) % 2) == 0 ? juce::Colour ((juce::uint8) x, (juce::uint8) y, 90)
                                                                 : juce::Colour (0xFF202020));

    const float scale = 1331.0f / 1024.0f;
    const auto render = [&] (juce::Component& c, juce::Point<float> offset)
    {
        juce::Image out (juce::Image::RGB, 280, 210, true);
        juce::Graphics g (out);
        g.addTransform (juce::AffineTransform::scale (scale).translated (offset));
        c.paintEntireComponent (g, false);
        return out;
    };

    juce::ImageComponent plain;
    plain.setImage (picture);
    plain.setBounds (picture.getBounds());
    CachedBackgroundImage cached (picture);
    cached.setBounds (picture.getBounds());
    EXPECT_TRUE (cached.isOpaque()) << "no transparent pixel: nothing behind needs painting";

    for (auto offset : { juce::Point<float> (0.0f, 0.0f), juce::Point<float> (3.0f, 7.0f) })
    {
        const auto expected = render (plain, offset);
        const auto actual = render (cached, offset);
        int worst = 0;
        for (int y = 0; y < 190; ++y)
            for (int x = 0; x < 255; ++x)
            {
                const auto a = expected.getPixelAt (x, y), b = actual.getPixelAt (x, y);
                worst = juce::jmax (worst, std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                    std::abs (a.getBlue() - b.getBlue()));
            }
        // Resampled once instead of at each paint: the same picture within the blur of
        // one resampling step, not shifted or stretched.
        EXPECT_LE (worst, 40) << offset.toString();
    }

    const auto copy = cached.getScaledCopy();
    ASSERT_TRUE (copy.isValid());
    EXPECT_EQ (copy.getWidth(), juce::roundToInt (200 * scale));
    render (cached, {});
    EXPECT_TRUE (cached.getScaledCopy() == copy) << "the scaled copy is kept from paint to paint";

    // Transparent pictures stay see-through.
    juce::Image clear (juce::Image::ARGB, 10, 10, true);
    EXPECT_FALSE (CachedBackgroundImage (clear).isOpaque());
}

TEST (RestingSurface, BackgroundPaintedInPartsLooksAsPaintedWhole)
{
    // A small area repainted (a rotor, a meter) draws only its part of the picture: that
    // part must land exactly where the whole picture would have put it.
    juce::Image picture (juce::Image::ARGB, 200, 150, false);
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            picture.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 7), (juce::uint8) (y * 5), (juce::uint8) (x ^ y)));

    CachedBackgroundImage cached (picture);
    cached.setBounds (picture.getBounds());

    const auto render = [&] (float scale, juce::Point<float> offset, juce::Rectangle<int> clip)
    {
        juce::Image out (juce::Image::RGB, 280, 210, true);
        juce::Graphics g (out);
        if (! clip.isEmpty())
            g.reduceClipRegion (clip);
        g.addTransform (juce::AffineTransform::scale (scale).translated (offset));
        cached.paintEntireComponent (g, false);
        return out;
    };

    struct Case { float scale; juce::Point<float> offset; juce::Rectangle<int> clip; };
    const Case cases[] = {
        { 1.0f, {}, { 36, 28, 56, 56 } },
        { 1.0f, { 5.0f, 9.0f }, { 130, 100, 40, 33 } },
        { 1.0f, {}, { 190, 140, 60, 60 } },            // beyond the picture's corner
        { 1331.0f / 1024.0f, {}, { 47, 37, 73, 73 } },
        { 1331.0f / 1024.0f, { 3.0f, 7.0f }, { 151, 121, 30, 31 } },
        { 2.0f, {}, { 1, 1, 9, 9 } },
    };

    for (const auto& c : cases)
    {
        const auto whole = render (c.scale, c.offset, {});
        const auto part = render (c.scale, c.offset, c.clip);
        int differing = 0, painted = 0;
        for (int y = c.clip.getY(); y < juce::jmin (c.clip.getBottom(), whole.getHeight()); ++y)
            for (int x = c.clip.getX(); x < juce::jmin (c.clip.getRight(), whole.getWidth()); ++x)
            {
                differing += whole.getPixelAt (x, y) != part.getPixelAt (x, y) ? 1 : 0;
                painted += part.getPixelAt (x, y) != juce::Colour (0xFF000000) ? 1 : 0;
            }
        EXPECT_EQ (differing, 0) << "scale " << c.scale << ", clip " << c.clip.toString();
        EXPECT_GT (painted, 0) << "scale " << c.scale << ", clip " << c.clip.toString();
    }
}

TEST (RestingSurface, AnAnimationOverItsBackdropLooksAsOverThePage)
{
    // A rotor picture (round, its corners transparent) over a page's background: painted
    // as an opaque widget with the page's picture under it, or composed once and copied,
    // every pixel is what the page and the picture over it gave.
    juce::Image page (juce::Image::RGB, 160, 120, false);
    for (int y = 0; y < page.getHeight(); ++y)
        for (int x = 0; x < page.getWidth(); ++x)
            page.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 3), (juce::uint8) (y * 5), (juce::uint8) ((x * y) & 0xFF)));

    constexpr int frames = 5, side = 40;
    juce::Image strip (juce::Image::ARGB, side, side * frames, true);
    {
        juce::Graphics g (strip);
        for (int f = 0; f < frames; ++f)
        {
            g.setColour (juce::Colour (0xC0E0A030).withRotatedHue ((float) f / frames));
            g.fillEllipse (4.0f, (float) (f * side) + 4.0f, 32.0f, 32.0f);
            g.setColour (juce::Colours::white);
            g.drawLine (20.0f, (float) (f * side) + 20.0f, 20.0f + 14.0f * std::cos ((float) f), (float) (f * side) + 20.0f + 14.0f * std::sin ((float) f), 3.0f);
        }
    }

    struct Page : juce::Component
    {
        CachedBackgroundImage background;
        ImgAnimation rotor;
        Page (const juce::Image& picture, const juce::Image& s) : background (picture), rotor (s, frames)
        {
            setSize (picture.getWidth(), picture.getHeight());
            background.setBounds (getLocalBounds());
            addAndMakeVisible (background);
            addAndMakeVisible (rotor);
            rotor.setBounds (37, 29, side, side);
        }
    };
    Page plain (page, strip), backed (page, strip);
    backed.rotor.setBackdrop (&backed.background);
    EXPECT_TRUE (backed.rotor.isOpaque());

    const auto render = [] (Page& p, float scale)
    {
        juce::Image out (juce::Image::ARGB, 320, 240, true);
        juce::Graphics g (out);
        g.addTransform (juce::AffineTransform::scale (scale));
        p.paintEntireComponent (g, false);
        return out;
    };
    const auto differing = [] (const juce::Image& a, const juce::Image& b)
    {
        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return count;
    };

    for (const float scale : { 1.0f, 2.0f, 1331.0f / 1024.0f })
        for (int f : { 0, 3, 4 })
        {
            plain.rotor.setFrame (f);
            backed.rotor.setFrame (f);
            EXPECT_EQ (differing (render (plain, scale), render (backed, scale)), 0) << "scale " << scale << ", frame " << f;
        }

    // At one pixel a unit each frame shown is composed once and kept; a move composes anew.
    backed.rotor.setBackdrop (&backed.background);
    for (int f : { 1, 2, 1, 2 })
    {
        backed.rotor.setFrame (f);
        render (backed, 1.0f);
    }
    EXPECT_EQ (backed.rotor.getNumComposedFrames(), 2);
    backed.rotor.setTopLeftPosition (51, 60);
    plain.rotor.setTopLeftPosition (51, 60);
    plain.rotor.setFrame (2);
    EXPECT_EQ (backed.rotor.getNumComposedFrames(), 0);
    EXPECT_EQ (differing (render (plain, 1.0f), render (backed, 1.0f)), 0) << "moved";
}

TEST (RestingSurface, AnOpaquePictureIsCopiedExactlyOntoTheWindowsImage)
{
    // A composed rotor frame (an opaque picture) onto the window's image (one with
    // alpha): every pixel the clip lets through becomes the picture's colour, fully
    // opaque, whatever the width of the run (down to one pixel, the run's last pixel
    // read on its own); nothing outside the clip or the picture changes.
    juce::Image picture (juce::Image::RGB, 61, 9, false);
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            picture.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 4 + 1), (juce::uint8) (y * 29 + 2), (juce::uint8) (255 - x * 3)));

    const juce::Colour untouched (0xFF123456);
    struct Case { juce::Rectangle<int> clip; juce::Point<int> at; };
    const Case cases[] = {
        { { 0, 0, 100, 40 }, { 3, 5 } },     // the whole picture
        { { 10, 5, 1, 9 }, { 3, 5 } },       // runs of one pixel
        { { 10, 5, 2, 9 }, { 3, 5 } },       // of two
        { { 20, 6, 5, 3 }, { 17, 6 } },      // a few, from the picture's first column
        { { 60, 0, 40, 40 }, { 3, 5 } },     // up to the picture's last column
        { { 0, 0, 100, 40 }, { -7, -2 } },   // the picture partly off the image
    };

    for (const auto& c : cases)
    {
        juce::Image out (juce::Image::ARGB, 80, 20, false);
        out.clear (out.getBounds(), untouched);
        {
            juce::Graphics g (out);
            g.reduceClipRegion (c.clip);
            g.drawImageAt (picture, c.at.x, c.at.y);
        }

        int wrong = 0;
        for (int y = 0; y < out.getHeight(); ++y)
            for (int x = 0; x < out.getWidth(); ++x)
            {
                const juce::Point<int> inPicture (x - c.at.x, y - c.at.y);
                const bool covered = c.clip.contains (x, y) && picture.getBounds().contains (inPicture);
                const auto expected = covered ? picture.getPixelAt (inPicture.x, inPicture.y).withAlpha ((juce::uint8) 255) : untouched;
                wrong += out.getPixelAt (x, y).getARGB() != expected.getARGB() ? 1 : 0;
            }
        EXPECT_EQ (wrong, 0) << "clip " << c.clip.toString() << ", picture at " << c.at.toString();
    }
}

TEST (RestingSurface, PlayerPictureRepaintsWhileItMovesAndThenFadesOut)
{
    DisplayRefreshRules::PlayerPicture picture;
    EXPECT_FALSE (picture.moves (false, 0.0f, 0.0)) << "a new editor: nothing played yet";

    EXPECT_TRUE (picture.moves (true, 0.5f, 1.0));
    EXPECT_TRUE (picture.moves (true, 0.5f, 1.1));

    // Stopped, the meters fall: still moving.
    EXPECT_TRUE (picture.moves (false, 0.01f, 1.1));

    // All still: the old frames fade for a while, then nothing more is repainted.
    int fading = 0;
    while (picture.moves (false, 0.0f, 1.1) && fading < 1000)
        ++fading;
    EXPECT_EQ (fading, DisplayRefreshRules::PlayerPicture::fadeRepaints);
    EXPECT_FALSE (picture.moves (false, 0.0f, 1.1));

    // A seek while stopped moves the map's cursor.
    EXPECT_TRUE (picture.moves (false, 0.0f, 30.0));
}

TEST (RestingSurface, AWindowOnADisplayWithoutARateBlanksAtTheCommonScreensRate)
{
    // A virtual display reports no refresh rate: the window's frame timer then runs at the
    // common screen's 60 Hz (every other blank refreshes the editor, 30 times a second),
    // never faster. Blanks come late on a busy machine, never early: the mean interval
    // over 40 of them is at least that of the rate, less a timer's millisecond of rounding.
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    const auto reported = display->verticalFrequencyHz.value_or (0.0);
    const double rate = juce::roundToInt (reported) != 0 ? reported : 60.0;

    juce::Component window;
    window.setBounds (0, 0, 200, 150);
    window.setOpaque (true);
    window.addToDesktop (0);
    window.setVisible (true);

    int blanks = 0;
    double first = 0.0, last = 0.0;
    const juce::VBlankAttachment attachment (&window, [&]
    {
        last = juce::Time::getMillisecondCounterHiRes();
        if (blanks++ == 0)
            first = last;
    });
    ASSERT_TRUE (MessagePump::until ([&] { return blanks > 40; }, 30000)) << "the window's vertical blank stopped";

    const double interval = (last - first) / (blanks - 1);
    EXPECT_GE (interval, std::floor (1000.0 / rate) - 1.0)
        << "blanks every " << interval << " ms on a display that reports " << reported << " Hz";
}

TEST (RestingSurface, TurningRotorsRepaintOnlyTheRotors)
{
    // Nothing played, the rotors turning (the default program's slow speed): each refresh
    // repaints the two rotor pictures that show a new frame, and nothing else of the
    // window (a few paints elsewhere are let pass: other windows on a shared test
    // display may uncover parts of this one now and then).
    CountedEditor e;
    e.processor->prepareToPlay (48000.0, 256);

    auto* horn = e.animation ("anim_RotorUp");
    auto* drum = e.animation ("anim_RotorLo");
    ASSERT_NE (horn, nullptr);
    ASSERT_NE (drum, nullptr);
    EXPECT_TRUE (horn->isOpaque() && drum->isOpaque()) << "each paints the page under it: nothing behind is painted";
    const auto hornArea = e.editor->getLocalArea (horn, horn->getLocalBounds()).expanded (2);
    const auto drumArea = e.editor->getLocalArea (drum, drum->getLocalBounds()).expanded (2);

    const auto play = [&] (int blocks) { playSilentBlocks (*e.processor, blocks); };

    // A paint's clip is the bounds of what the window repaints at once: both rotors
    // when both moved.
    const auto onRotors = [&] (juce::Rectangle<int> area)
    {
        return hornArea.contains (area) || drumArea.contains (area) || hornArea.getUnion (drumArea).contains (area);
    };

    // The first refreshes set every widget once, and the output meters hold the peak of
    // the organ's first blocks for their hold time (counted by refreshes, a held marker
    // itself repainting nothing): until the markers are gone and a refresh repaints
    // nothing but the rotors.
    const auto markersGone = [&]
    {
        const auto& meters = e.surface().getWidgetLists().barMeters;
        return std::all_of (meters.begin(), meters.end(), [] (auto* m) { return m->getPeakPosition() == 0.0f; });
    };
    for (int refresh = 0; refresh < 600; ++refresh)
    {
        e.counter.reset();
        play (6);
        ASSERT_TRUE (e.blanksPass (2)) << "the window's vertical blank stopped";
        if (std::all_of (e.counter.areas.begin(), e.counter.areas.end(), onRotors) && markersGone())
            break;
    }

    int rotorPaints = 0, otherPaints = 0;
    int hornFrames = 0, drumFrames = 0, unchangedPaints = 0;
    for (int refresh = 0; refresh < 30; ++refresh)
    {
        const auto hornFrame = horn->getCurrentFrame(), drumFrame = drum->getCurrentFrame();
        e.counter.reset();
        play (6);   // 32 ms of sound, a refresh's worth
        ASSERT_TRUE (e.blanksPass (2)) << "the window's vertical blank stopped";
        const bool hornMoved = horn->getCurrentFrame() != hornFrame, drumMoved = drum->getCurrentFrame() != drumFrame;
        hornFrames += hornMoved ? 1 : 0;
        drumFrames += drumMoved ? 1 : 0;
        for (const auto& area : e.counter.areas)
        {
            (onRotors (area) ? rotorPaints : otherPaints) += 1;
            // A rotor whose picture shows the same frame is not painted again.
            unchangedPaints += (hornArea.contains (area) && ! hornMoved) || (drumArea.contains (area) && ! drumMoved) ? 1 : 0;
        }
    }

    // A frame the last refreshes showed goes out at a later blank (on a loaded machine,
    // some blanks later): counted as well, blank by blank until the paints have caught up
    // or the refresh has come to rest (then nothing is left to paint), with no sound
    // played meanwhile, so that nothing turns further.
    for (int blank = 0; blank < 30 && rotorPaints < juce::jmax (hornFrames, drumFrames); ++blank)
    {
        e.counter.reset();
        const int target = e.blanks + 1;
        ASSERT_TRUE (e.eventually ([&] { return e.blanks >= target || e.processor->displayWake.isResting(); }))
            << "the window's vertical blank stopped while the refresh ran";
        for (const auto& area : e.counter.areas)
            (onRotors (area) ? rotorPaints : otherPaints) += 1;
        if (e.blanks < target)
            break;
    }

    EXPECT_GT (hornFrames, 10) << "the horn did not turn";
    EXPECT_GT (drumFrames, 10) << "the drum did not turn";
    // On a loaded machine a paint that goes out late carries the frames asked for since
    // the last one: fewer paints than frames then, but never a rotor left unpainted for
    // long.
    EXPECT_GE (2 * rotorPaints, juce::jmax (hornFrames, drumFrames)) << "the turning rotors were not repainted";
    EXPECT_LE (unchangedPaints, 2) << "a rotor was repainted with the frame it showed";
    juce::String painted;
    for (const auto& area : e.counter.areas)
        painted << " " << area.toString() << ";";
    EXPECT_LE (otherPaints, 2) << "the window repainted more than the rotors (" << hornArea.toString() << ", "
                               << drumArea.toString() << ") while only they moved; last refresh:" << painted;
}

TEST (RestingSurface, UncoveredTurningRotorsAreShownWithoutAPaint)
{
    // With nothing lying over them (the other tests' paint counter put away), the surface
    // at one pixel a unit shows each new frame of a turning rotor from the copy its window's
    // display keeps: every turn is shown so, none through a paint of the window, and none
    // waits for an answer from the display.
    CountedEditor e;
    e.counter.setVisible (false);
    e.processor->prepareToPlay (48000.0, 256);

    auto* horn = e.animation ("anim_RotorUp");
    auto* drum = e.animation ("anim_RotorLo");
    ASSERT_NE (horn, nullptr);
    ASSERT_NE (drum, nullptr);

    // What the program's first blocks start (the registration icons made anew, once) is
    // done before the turns are looked at.
    for (int refresh = 0; refresh < 10; ++refresh)
    {
        playSilentBlocks (*e.processor, 6);
        ASSERT_TRUE (e.blanksPass (1)) << "the window's vertical blank stopped";
    }

    const int hornShownBefore = horn->getNumFramesShownDirectly(), drumShownBefore = drum->getNumFramesShownDirectly();
    int hornFrames = 0, drumFrames = 0;
    const int waitsBefore = displayWaits.load();
    countDisplayWaits = true;
    for (int refresh = 0; refresh < 30; ++refresh)
    {
        const auto hornFrame = horn->getCurrentFrame(), drumFrame = drum->getCurrentFrame();
        playSilentBlocks (*e.processor, 6);   // 32 ms of sound, a refresh's worth
        ASSERT_TRUE (e.blanksPass (1)) << "the window's vertical blank stopped";
        hornFrames += horn->getCurrentFrame() != hornFrame ? 1 : 0;
        drumFrames += drum->getCurrentFrame() != drumFrame ? 1 : 0;
    }
    countDisplayWaits = false;
    const int waits = displayWaits.load() - waitsBefore;

    EXPECT_GT (hornFrames, 10) << "the horn did not turn";
    EXPECT_GT (drumFrames, 10) << "the drum did not turn";
    EXPECT_GE (horn->getNumFramesShownDirectly() - hornShownBefore, hornFrames) << "the horn's turns were painted";
    EXPECT_GE (drum->getNumFramesShownDirectly() - drumShownBefore, drumFrames) << "the drum's turns were painted";
    // A question asked for each turn would be one or more at every refresh; the window's
    // own rare ones (its check for being minimised, and what windows of tests beside this
    // one on a shared display start, a focus moved, say) are far fewer.
    EXPECT_LE (waits, 10) << "the turns waited " << waits << " times for the display in 30 refreshes";
}

TEST (RestingSurface, TurningRotorsLeaveTheWindowsFrameClockAtRest)
{
    // The rotors turn (the default program's slow speed) and the refresh repaints them 30
    // times a second on its own clock, painting at once: between two refreshes nothing in
    // the process ticks faster than the refresh, so the message thread wakes once a
    // refresh, not at the screen's rate (twice a refresh on a 60 Hz screen).
    CountedEditor e;
    e.processor->prepareToPlay (48000.0, 256);
    auto* horn = e.animation ("anim_RotorUp");
    ASSERT_NE (horn, nullptr);

    const auto play = [&] (int blocks) { playSilentBlocks (*e.processor, blocks); };

    // The output meters hold the peak of the organ's first blocks for their hold time:
    // until the markers are gone, as the rotors' picture is all that moves at rest.
    const auto markersGone = [&]
    {
        const auto& meters = e.surface().getWidgetLists().barMeters;
        return std::all_of (meters.begin(), meters.end(), [] (auto* m) { return m->getPeakPosition() == 0.0f; });
    };
    for (int refresh = 0; refresh < 600 && ! markersGone(); ++refresh)
    {
        play (6);
        ASSERT_TRUE (e.blanksPass (1)) << "the refresh stopped";
    }

    const double refreshMs = 1000.0 / PluginProjectAudioProcessorEditor::refreshRate;
    int samples = 0, fasterClocks = 0, hornFrames = 0;
    for (int refresh = 0; refresh < 40; ++refresh)
    {
        const auto hornFrame = horn->getCurrentFrame();
        play (6);   // 32 ms of sound, a refresh's worth
        ASSERT_TRUE (e.blanksPass (1)) << "the refresh stopped";
        hornFrames += horn->getCurrentFrame() != hornFrame ? 1 : 0;

        // Looked at right after a refresh, which painted what it moved.
        ++samples;
        fasterClocks += timersArmedFasterThan (refreshMs - 2.0) > 0 ? 1 : 0;
    }

    EXPECT_GT (hornFrames, 15) << "the horn did not turn";

    // The refresh paints what it repaints at once: its repaints leave the frame clock
    // alone, where each refresh started it and the paint stopped it again before it could
    // tick (two calls a refresh). Only a paint held back (see below) starts it, to tick.
    const int unfiredBefore = timersStoppedUnfired.load();
    for (int refresh = 0; refresh < 40; ++refresh)
    {
        play (6);
        ASSERT_TRUE (e.blanksPass (1)) << "the refresh stopped";
    }
    const int unfired = timersStoppedUnfired.load() - unfiredBefore;
    EXPECT_LE (unfired, 40 / 4) << "a timer was started and stopped before its first tick " << unfired
                                << " times in 40 refreshes";

    // A paint that the display server has not yet taken holds the next one back to the
    // window's own frame clock, which then runs until a later refresh paints at once
    // again (on a loaded test display, a refresh in four or so); a frame clock kept
    // running for the refresh would show after every one.
    EXPECT_LE (fasterClocks, samples * 3 / 4) << "a clock faster than the refresh ran after " << fasterClocks
                                              << " of " << samples << " refreshes";
}

TEST (RestingSurface, ACaretWithoutTheFocusStopsBlinking)
{
    // A text field that does not have the keyboard focus shows no caret: its blink timer
    // rests after one look (it blinked, unseen, every 380 ms for as long as the field
    // existed), and runs again when the caret is placed.
    juce::Component window;
    juce::TextEditor field;
    window.addAndMakeVisible (field);
    window.setBounds (0, 0, 200, 60);
    field.setBounds (10, 10, 180, 24);
    field.setText ("text", false);
    window.addToDesktop (0);
    window.setVisible (true);
    auto* caret = caretOf (field);
    ASSERT_NE (caret, nullptr);
    ASSERT_FALSE (field.hasKeyboardFocus (true));

    EXPECT_TRUE (MessagePump::until ([&] { return ! blinks (*caret); })) << "the caret of a field without the focus went on blinking";
    EXPECT_FALSE (caret->isVisible());

    // Placed again (a text change, a focus gained), it looks once more and rests again.
    caret->setCaretPosition ({ 20, 12, 2, 16 });
    EXPECT_TRUE (blinks (*caret));
    EXPECT_TRUE (MessagePump::until ([&] { return ! blinks (*caret); })) << "the placed caret went on blinking";
    EXPECT_FALSE (caret->isVisible());

    window.removeFromDesktop();
}
