/*
 * Tests MidiMonitor: the static formatLine and noteName that turn an entry into a coloured text
 * line, the log that keeps the newest 200 lines in a text editor inside a viewport with copy and
 * clear buttons, and the path from pushFromAudioThread through a queue to lines that appear once
 * the message loop runs. Pushed entries are only taken while the monitor is visible inside a
 * parent, and the stamp on a line is milliseconds since getStartTime, restarting when it passes
 * eight digits or goes backwards. formatEntry adds a line at once, while pushed entries need
 * pumpMessages before lines appear.
 */
#include "miditools/monitors/MidiMonitor.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
    // Takes ints so byte literals such as 0xf0 fit in a braced list without casts, then builds the
    // message from the same bytes.
    juce::MidiMessage messageOf (std::vector<int> bytes)
    {
        std::vector<juce::uint8> raw (bytes.begin(), bytes.end());
        return juce::MidiMessage (raw.data(), (int) raw.size());
    }

    /** A monitor showing inside a parent, laid out like the editor's panel. */
    struct ShownMonitor
    {
        // The monitor fills a parent it is visible in, which is the state in which the monitor
        // accepts pushed entries.
        ShownMonitor (int width = 640, int height = 240)
        {
            parent.setSize (width, height);
            parent.addAndMakeVisible (monitor);
            monitor.setBounds (parent.getLocalBounds());
        }

        // Detaches the monitor before the members are destroyed; monitor goes first, being
        // declared after parent.
        ~ShownMonitor() { parent.removeChildComponent (&monitor); }

        // Controller lines stamped firstTime, firstTime + 1, and so on, so a line's stamp tells
        // which one it is; i % 128 keeps the data byte within 0 to 127.
        void addLines (int count, int firstTime = 0)
        {
            for (int i = 0; i < count; ++i)
                monitor.formatEntry ({ messageOf ({ 0xb0, 7, i % 128 }), firstTime + i });
        }

        juce::Component parent;
        MidiMonitor monitor;
    };

    // Waits until the expected lines have arrived, then runs two more rounds, so that a surplus
    // line would show up in the exact counts the tests check.
    void pumpMessages (MidiMonitor& monitor, int expectedLines)
    {
        MessagePump::until ([&] { return monitor.getLineCount() >= expectedLines; });
        MessagePump::drain (2);   // lines beyond the expected ones would have come by now
    }

    // Each line ends in a newline; trimEnd stops fromLines from adding an empty last element.
    juce::StringArray linesOf (const MidiMonitor& monitor)
    {
        return juce::StringArray::fromLines (monitor.getLogText().trimEnd());
    }
}

//==============================================================================
struct FormatCase
{
    std::vector<int> bytes;
    juce::int64 time;
    // The exact line expected, trailing newline included.
    const char* text;
    // Expected colour as ARGB.
    juce::uint32 colour;
};

TEST (MidiMonitorFormat, EveryLoggedKindHasItsLineAndColour)
{
    // A note-on of velocity 0 logs as Note Off; the channel is the low nibble plus one (0x9f gives
    // 16); the pitch bend value is (second data byte << 7 | first) - 8192, so 0,64 gives 0 and
    // 127,127 gives 16383 - 8192 = 8191; System Exclusive bytes print in hex with no leading zero,
    // as "5".
    const std::vector<FormatCase> cases {
        { { 0x90, 60, 100 }, 1234, "00001234 Note On         CH:  1    NOTE:  60 ( C5)  VELOCITY: 100\n", 0xFF06FF06 },
        { { 0x9f, 61, 7 }, 0, "00000000 Note On         CH: 16    NOTE:  61 (C#5)  VELOCITY:   7\n", 0xFF06FF06 },
        { { 0x90, 60, 0 }, 5, "00000005 Note Off        CH:  1    NOTE:  60 ( C5)  VELOCITY:   0\n", 0xFF009696 },
        { { 0x8a, 0, 64 }, 99999999, "99999999 Note Off        CH: 11    NOTE:   0 ( C0)  VELOCITY:  64\n", 0xFF009696 },
        { { 0xb3, 7, 127 }, 42, "00000042 Controller      CH:  4  CC NUM:   7  VALUE: 127\n", 0xFF0AA5FF },
        { { 0xc0, 5 }, 42, "00000042 Prog Change     CH:  1  PC NUM:   5\n", 0xFFB441C8 },
        { { 0xd1, 90 }, 42, "00000042 Channel Aft     CH:  2   VALUE:  90\n", 0xFF32D2D2 },
        { { 0xe0, 0, 64 }, 1, "00000001 Pitch Bender    CH:  1   VALUE:     0\n", 0xFFFF0532 },
        { { 0xe0, 0, 0 }, 1, "00000001 Pitch Bender    CH:  1   VALUE: -8192\n", 0xFFFF0532 },
        { { 0xe9, 127, 127 }, 1, "00000001 Pitch Bender    CH: 10   VALUE:  8191\n", 0xFFFF0532 },
        { { 0xa2, 127, 33 }, 1, "00000001 Poly Aft        CH:  3    NOTE: 127 ( G10)  VALUE:  33\n", 0xFF32D2D2 },
        { { 0xf0, 0x43, 0x10, 0x4c, 0xf7 }, 7, "00000007 System Exclusive: F0 43 10 4C F7\n", 0xFFFFFF00 },
        { { 0xf0, 0x05, 0x7f, 0xf7 }, 7, "00000007 System Exclusive: F0 5 7F F7\n", 0xFFFFFF00 },
        { { 0xf0, 0xf7 }, 7, "00000007 System Exclusive: F0 F7\n", 0xFFFFFF00 },
        // A time past eight digits (the entry that restarts the count) is written whole.
        { { 0xc0, 1 }, 123456789012LL, "123456789012 Prog Change     CH:  1  PC NUM:   1\n", 0xFFB441C8 },
    };

    for (const auto& c : cases)
    {
        juce::String text;
        juce::Colour colour;
        ASSERT_TRUE (MidiMonitor::formatLine ({ messageOf (c.bytes), c.time }, text, colour)) << c.text;
        EXPECT_EQ (text, juce::String (c.text));
        EXPECT_EQ (colour.getARGB(), c.colour) << c.text;
    }
}

// Of the status bytes 0xF0 and above, only System Exclusive makes a line: clock, start, active
// sensing, song position and the end-of-track meta event are all refused.
TEST (MidiMonitorFormat, SystemMessagesOtherThanSysExAddNoLine)
{
    for (auto bytes : std::vector<std::vector<int>> { { 0xf8 }, { 0xfa }, { 0xfe }, { 0xf2, 1, 2 }, { 0xff, 0x2f, 0 } })
    {
        juce::String text;
        juce::Colour colour;
        EXPECT_FALSE (MidiMonitor::formatLine ({ messageOf (bytes), 1 }, text, colour)) << bytes[0];
    }

    // formatEntry follows formatLine: a refused message leaves the log and the count untouched.
    ShownMonitor shown;
    shown.monitor.formatEntry ({ messageOf ({ 0xf8 }), 1 });
    EXPECT_EQ (shown.monitor.getLineCount(), 0);
    EXPECT_TRUE (shown.monitor.getLogText().isEmpty());
}

TEST (MidiMonitorFormat, NoteNamesAndOctaves)
{
    // The octave is note / 12, so 60 is C5; a natural name gets a leading space to match the width
    // of a sharp, and 127 is G10, four characters.
    const std::vector<std::pair<int, const char*>> cases {
        { 0, " C0" }, { 1, "C#0" }, { 11, " B0" }, { 12, " C1" }, { 59, " B4" },
        { 60, " C5" }, { 70, "A#5" }, { 127, " G10" },
    };

    for (const auto& [note, name] : cases)
        EXPECT_EQ (MidiMonitor::noteName (note), juce::String (name)) << note;
}

//==============================================================================
TEST (MidiMonitorLog, KeepsTheNewestTwoHundredLines)
{
    ShownMonitor shown;
    shown.addLines (200);
    EXPECT_EQ (shown.monitor.getLineCount(), 200);
    EXPECT_TRUE (linesOf (shown.monitor)[0].startsWith ("00000000 "));

    // The 201st line pushes out the oldest, stamped 0, so the log starts at stamp 1.
    shown.addLines (1, 200);
    const auto lines = linesOf (shown.monitor);
    EXPECT_EQ (shown.monitor.getLineCount(), 200);
    ASSERT_EQ (lines.size(), 200);
    EXPECT_TRUE (lines[0].startsWith ("00000001 ")) << lines[0];
    EXPECT_TRUE (lines[199].startsWith ("00000200 ")) << lines[199];

    shown.addLines (150, 201);
    const auto later = linesOf (shown.monitor);
    ASSERT_EQ (later.size(), 200);
    EXPECT_TRUE (later[0].startsWith ("00000151 ")) << later[0];
    EXPECT_TRUE (later[199].startsWith ("00000350 ")) << later[199];
}

TEST (MidiMonitorLog, ClearEmptiesAndRestartsTheCount)
{
    ShownMonitor shown;
    shown.addLines (230);

    // After 230 lines, clearLog resets the text, the line count and the caret.
    shown.monitor.clearLog();
    EXPECT_EQ (shown.monitor.getLineCount(), 0);
    EXPECT_TRUE (shown.monitor.getLogText().isEmpty());
    EXPECT_EQ (shown.monitor.getLog().getCaretPosition(), 0);

    // Counting starts again: 200 new lines fit before the first is dropped.
    shown.addLines (200, 1000);
    const auto lines = linesOf (shown.monitor);
    ASSERT_EQ (lines.size(), 200);
    EXPECT_TRUE (lines[0].startsWith ("00001000 "));
}

TEST (MidiMonitorLog, NewestLineStaysInView)
{
    // 120 lines at 160 pixels high are far taller than the view, so it must have scrolled.
    ShownMonitor shown (640, 160);
    shown.addLines (120);

    auto& viewport = shown.monitor.getViewport();
    const auto caret = shown.monitor.getLog().getCaretRectangle();
    EXPECT_GT (viewport.getViewPositionY(), 0);
    // The bottom of the view lines up with the bottom of the caret, which sits after the newest
    // line.
    EXPECT_EQ (viewport.getViewPositionY() + viewport.getHeight(), caret.getBottom());

    shown.monitor.clearLog();
    // Clearing scrolls back to the top.
    EXPECT_EQ (viewport.getViewPositionY(), 0);
}

TEST (MidiMonitorLog, ButtonsCopyAndClear)
{
    ShownMonitor shown;
    shown.addLines (3);
    const auto text = shown.monitor.getLogText();

    EXPECT_EQ (shown.monitor.getCopyButton().getTooltip(), juce::String ("Copy log to clipboard"));
    EXPECT_EQ (shown.monitor.getClearButton().getTooltip(), juce::String ("Clear log"));

    juce::SystemClipboard::copyTextToClipboard ("something else");
    // Copy puts the log text on the clipboard and leaves the log as it was.
    shown.monitor.getCopyButton().onClick();
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), text);
    EXPECT_EQ (shown.monitor.getLineCount(), 3);

    shown.monitor.getClearButton().onClick();
    EXPECT_EQ (shown.monitor.getLineCount(), 0);
    EXPECT_TRUE (shown.monitor.getLogText().isEmpty());
}

TEST (MidiMonitorLog, LayoutFollowsTheWidth)
{
    ShownMonitor shown (800, 300);
    auto& m = shown.monitor;

    // Font height = width / 80 x 2 = 20; the log is tall enough for every line.
    EXPECT_FLOAT_EQ (m.getLog().getFont().getHeight(), 20.0f);
    // The log is 200 lines tall at 20 pixels each; the viewport scrolls it.
    EXPECT_EQ (m.getLog().getBounds(), juce::Rectangle<int> (0, 0, 800, 200 * 20));
    EXPECT_EQ (m.getViewport().getBounds(), m.getLocalBounds());
    // Buttons are 32 pixels square, 2 from the top; copy ends 8 pixels from the right edge (760 +
    // 32 = 792), and clear sits 40 pixels to its left.
    EXPECT_EQ (m.getCopyButton().getBounds(), juce::Rectangle<int> (760, 2, 32, 32));
    EXPECT_EQ (m.getClearButton().getBounds(), juce::Rectangle<int> (720, 2, 32, 32));

    // At zero width the font height is 0.1 rather than zero.
    m.setSize (0, 300);
    EXPECT_FLOAT_EQ (m.getLog().getFont().getHeight(), 0.1f);
}

namespace
{
    /** How many pixels of roughly this colour an image has in the given rows. */
    int countColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        int count = 0;
        // Clipped to the image, so a row that runs past it is counted only where it has pixels.
        area = area.getIntersection (image.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = image.getPixelAt (x, y);

                // Each of red, green and blue must be within 11 of the target, to allow for
                // anti-aliased edges; alpha is not compared.
                if (std::abs (p.getRed() - colour.getRed()) < 12 && std::abs (p.getGreen() - colour.getGreen()) < 12
                     && std::abs (p.getBlue() - colour.getBlue()) < 12)
                    ++count;
            }

        return count;
    }
}

TEST (MidiMonitorLog, EachLineKeepsItsColourThroughAResize)
{
    ShownMonitor shown (640, 240);
    auto& m = shown.monitor;
    m.formatEntry ({ messageOf ({ 0x90, 60, 100 }), 1234 });
    m.formatEntry ({ messageOf ({ 0xe0, 0, 64 }), 1240 });
    m.formatEntry ({ messageOf ({ 0xf0, 0x43, 0x10, 0x4c, 0xf7 }), 1250 });

    // Snapshots the monitor, then for each line checks that its row has more than 20 pixels of its
    // own colour and none of the other two.
    const auto check = [&] (const char* when)
    {
        const auto snapshot = m.createComponentSnapshot (m.getLocalBounds(), true, 1.0f);
        const auto lineHeight = (int) m.getLog().getFont().getHeight();
        const char* const stamps[] = { "00001234", "00001240", "00001250" };
        const auto lineTop = [&] (int index)
        {
            // The position of the line's stamp in the text gives its caret rectangle, which is
            // mapped into monitor coordinates, so the row follows any scrolling of the viewport.
            const auto caret = m.getLog().getCaretRectangleForCharIndex (m.getLogText().indexOf (stamps[index]));
            return m.getLocalPoint (&m.getLog(), caret.getPosition()).y;
        };

        const juce::Colour colours[] = { juce::Colour (0xFF06FF06), juce::Colour (0xFFFF0532), juce::Colour (0xFFFFFF00) };

        for (int line = 0; line < 3; ++line)
        {
            // The middle of the row: descenders of the line above stay out of it.
            const auto row = juce::Rectangle<int> (0, lineTop (line), m.getWidth() - 90, lineHeight)
                                 .reduced (0, lineHeight / 4);

            for (int other = 0; other < 3; ++other)
            {
                const auto n = countColour (snapshot, row, colours[other]);

                if (other == line)
                    EXPECT_GT (n, 20) << when << " line " << line;
                else
                    EXPECT_EQ (n, 0) << when << " line " << line << " colour " << other;
            }
        }

        return snapshot;
    };

    const auto before = check ("before");
    juce::PNGImageFormat png;
    juce::File ("/tmp/zw6_midimonitor.png").deleteFile();
    juce::FileOutputStream out (juce::File ("/tmp/zw6_midimonitor.png"));
    png.writeImageToStream (before, out);

    // Widening to 960 makes the font 960 / 80 x 2 = 24, so the text is laid out again; each line
    // must keep its own colour.
    shown.parent.setSize (960, 240);
    m.setBounds (shown.parent.getLocalBounds());
    EXPECT_FLOAT_EQ (m.getLog().getFont().getHeight(), 24.0f);
    EXPECT_EQ (m.getLineCount(), 3);
    check ("after resize");
}

//==============================================================================
TEST (MidiMonitorPush, OnlyWhileShownInsideAParent)
{
    juce::Component parent;
    MidiMonitor monitor;
    // A time 10 ms after the monitor's start.
    const auto now = monitor.getStartTime() + 10;
    const auto note = messageOf ({ 0x90, 60, 100 });

    EXPECT_FALSE (monitor.isAcceptingEntries());
    monitor.setVisible (true);
    EXPECT_FALSE (monitor.isAcceptingEntries());
    // Visible but without a parent, so this push is ignored.
    monitor.pushFromAudioThread (note, now);

    monitor.setVisible (false);
    parent.addChildComponent (monitor);
    EXPECT_FALSE (monitor.isAcceptingEntries());
    monitor.setVisible (true);
    EXPECT_TRUE (monitor.isAcceptingEntries());
    monitor.pushFromAudioThread (note, now);
    pumpMessages (monitor, 1);
    EXPECT_EQ (monitor.getLineCount(), 1);

    // Hidden, then removed from the parent: neither push is taken, and drainQueue handles anything
    // still queued at once, so a count still at 1 shows they never entered.
    monitor.setVisible (false);
    monitor.pushFromAudioThread (note, now);
    monitor.setVisible (true);
    parent.removeChildComponent (&monitor);
    EXPECT_FALSE (monitor.isAcceptingEntries());
    monitor.pushFromAudioThread (note, now);
    monitor.drainQueue();
    EXPECT_EQ (monitor.getLineCount(), 1);
}

TEST (MidiMonitorPush, AMonitorOnItsWayOutLeavesTheNewOneLogging)
{
    // An editor replaced by a new one: the new monitor is shown before the old one is
    // taken down and destroyed.
    MidiMonitorFeed feed;
    juce::Component oldParent, newParent;
    // Both monitors share one feed, which keeps accepting as long as a monitor using it is shown
    // in a parent.
    auto old = std::make_unique<MidiMonitor> (feed);
    oldParent.addAndMakeVisible (*old);
    EXPECT_TRUE (feed.isAccepting());

    MidiMonitor current (feed);
    newParent.addAndMakeVisible (current);
    oldParent.removeChildComponent (old.get());
    EXPECT_TRUE (feed.isAccepting());
    // Destroying the old monitor does not switch the feed off while the new one is shown.
    old.reset();
    EXPECT_TRUE (feed.isAccepting());

    newParent.removeChildComponent (&current);
    // Only when the last shown monitor leaves its parent does the feed stop accepting.
    EXPECT_FALSE (feed.isAccepting());
}

TEST (MidiMonitorPush, TimesCountFromTheStartAndRestartPastEightDigits)
{
    ShownMonitor shown;
    auto& m = shown.monitor;
    const auto start = m.getStartTime();

    m.pushFromAudioThread (messageOf ({ 0xc0, 1 }), start + 1234);
    m.pushFromAudioThread (messageOf ({ 0xc0, 2 }), start + 99999999);
    // 100000005 is past eight digits: this line shows the whole count and becomes the new start,
    // so the next one shows 100000012 - 100000005 = 7.
    m.pushFromAudioThread (messageOf ({ 0xc0, 3 }), start + 100000005);   // restarts the count
    m.pushFromAudioThread (messageOf ({ 0xc0, 4 }), start + 100000012);
    EXPECT_EQ (m.getStartTime(), start + 100000005);

    // A clock set back restarts the count instead of going negative.
    m.pushFromAudioThread (messageOf ({ 0xc0, 5 }), start + 100000000);
    m.pushFromAudioThread (messageOf ({ 0xc0, 6 }), start + 100000003);

    pumpMessages (m, 6);
    const auto lines = linesOf (m);
    ASSERT_EQ (lines.size(), 6);
    EXPECT_TRUE (lines[0].startsWith ("00001234 Prog Change")) << lines[0];
    EXPECT_TRUE (lines[1].startsWith ("99999999 ")) << lines[1];
    EXPECT_TRUE (lines[2].startsWith ("100000005 ")) << lines[2];
    EXPECT_TRUE (lines[3].startsWith ("00000007 ")) << lines[3];
    EXPECT_TRUE (lines[4].startsWith ("00000000 ")) << lines[4];
    EXPECT_TRUE (lines[5].startsWith ("00000003 ")) << lines[5];
    EXPECT_EQ (m.getNumDroppedEntries(), 0);
}

TEST (MidiMonitorPush, EntriesInOneMillisecondAllArrive)
{
    ShownMonitor shown;
    auto& m = shown.monitor;
    // Both pushes share this millisecond.
    const auto now = m.getStartTime() + 50;

    // Delivered in separate rounds within one millisecond: the last entry must not
    // wait for a later message to bring it out.
    m.pushFromAudioThread (messageOf ({ 0x90, 60, 100 }), now);
    pumpMessages (m, 1);
    m.pushFromAudioThread (messageOf ({ 0x80, 60, 0 }), now);
    pumpMessages (m, 2);

    EXPECT_EQ (m.getLineCount(), 2);
}

TEST (MidiMonitorPush, TheClockOverloadUsesTheSystemClock)
{
    ShownMonitor shown;
    auto& m = shown.monitor;
    // Before and after the push, the system clock gives a lower and upper bound for the stamp the
    // push must use.
    const auto before = juce::Time::currentTimeMillis() - m.getStartTime();
    m.pushFromAudioThread (messageOf ({ 0xb0, 1, 2 }));
    const auto after = juce::Time::currentTimeMillis() - m.getStartTime();
    pumpMessages (m, 1);

    ASSERT_EQ (m.getLineCount(), 1);
    const auto time = linesOf (m)[0].upToFirstOccurrenceOf (" ", false, false).getLargeIntValue();
    EXPECT_GE (time, before);
    EXPECT_LE (time, after);
}

TEST (MidiMonitorPush, ABlockFromAnotherThreadArrivesWholeAndInOrder)
{
    ShownMonitor shown;
    auto& m = shown.monitor;

    // One block as the processor's handler sees it: notes, a controller and a System
    // Exclusive message longer than a message object keeps inline.
    juce::MidiBuffer block;
    const juce::uint8 sysex[] = { 0xf0, 0x43, 0x10, 0x4c, 0x00, 0x00, 0x7e, 0x00, 0x05, 0x10, 0x7f, 0xf7 };
    block.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    block.addEvent (sysex, (int) sizeof (sysex), 3);
    block.addEvent (juce::MidiMessage::controllerEvent (2, 11, 64), 5);
    block.addEvent (juce::MidiMessage::noteOff (1, 60), 9);

    constexpr int blocks = 40;

    // 40 blocks of 4 events, every event in block b stamped start + b, pushed from a thread other
    // than the message loop.
    std::thread audio ([&]
    {
        for (int b = 0; b < blocks; ++b)
            for (const auto event : block)
                m.pushFromAudioThread (event.data, event.numBytes, m.getStartTime() + b);
    });

    // Subtracting the drops lets the wait end even if some entries were dropped; the count of
    // drops is then checked to be zero.
    const bool allShown = MessagePump::until ([&] { return m.getLineCount() >= blocks * 4 - m.getNumDroppedEntries(); }, 60000);
    audio.join();
    ASSERT_TRUE (allShown) << "a line for every event, in a minute";

    MessagePump::drain (2);

    EXPECT_EQ (m.getNumDroppedEntries(), 0);
    const auto lines = linesOf (m);
    // 160 lines, under the 200-line cap, so all are kept.
    ASSERT_EQ (lines.size(), juce::jmin (200, blocks * 4));
    // Had more than 200 lines been pushed, whole blocks of 4 would have dropped off the front;
    // with 160 lines this is block 0.
    const auto firstBlock = (blocks * 4 - lines.size()) / 4;

    for (int i = 0; i < lines.size(); ++i)
    {
        // Line i belongs to block firstBlock + i / 4, the stamp it was pushed with.
        const auto stamp = juce::String::formatted ("%08d ", firstBlock + i / 4);
        EXPECT_TRUE (lines[i].startsWith (stamp)) << lines[i];
    }

    // The 12-byte System Exclusive message arrives whole, every byte in its place.
    EXPECT_TRUE (lines[1].endsWith ("System Exclusive: F0 43 10 4C 0 0 7E 0 5 10 7F F7")) << lines[1];
    EXPECT_TRUE (lines[2].contains ("Controller      CH:  2  CC NUM:  11  VALUE:  64")) << lines[2];
}
