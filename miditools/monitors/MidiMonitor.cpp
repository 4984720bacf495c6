/*
 * Shows a MIDI log on the message thread while the audio thread only pushes into the feed. Woken
 * by the feed's update, the monitor pops each entry, formats it into a fixed-width coloured line
 * and appends it to a read-only text editor that a viewport scrolls by drag. Each line is also
 * kept in the feed's log array, so a later monitor of the same feed, or a change of font size, can
 * set every line again. The drain timer runs from the first entry until the queue is empty and the
 * feed lets the monitor sleep. Only the newest monitor of a feed turns its accepting on and off.
 */
#include "miditools/monitors/MidiMonitor.h"

#include "EmbeddedResourcesData.h"

namespace
{
    // Half opacity at rest, three quarters on hover, full while pressed; the images scale with the
    // button and keep their proportions.
    void setUpIconButton (juce::ImageButton& button, const char* data, int size, const juce::String& tooltip)
    {
        const auto image = juce::ImageCache::getFromMemory (data, size);
        const auto none = juce::Colours::transparentBlack;

        button.setImages (false, true, true,
                          image, 0.5f, none,
                          image, 0.75f, none,
                          image, 1.0f, none);
        button.setTooltip (tooltip);
    }
}

//==============================================================================
MidiMonitor::MidiMonitor()
    : MidiMonitor (*new MidiMonitorFeed())
{
    // Owns the feed built in the delegated call. Declared before the feed reference, ownFeed is
    // destroyed last, after the destructor's calls into the feed.
    ownFeed.reset (&feed);
}

MidiMonitor::MidiMonitor (MidiMonitorFeed& feedToShow)
    : feed (feedToShow), lines (feedToShow.logLines)
{
    // No word wrap, so each message takes exactly one row of the height that resized() gives the
    // editor.
    log.setMultiLine (true, false);
    log.setReadOnly (true);
    log.setScrollbarsShown (false);
    log.setPopupMenuEnabled (false);
    log.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF000000));
    log.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFF000000));
    log.setFont (logFont());

    // The cover keeps clicks away from the text, so a drag scrolls the log instead of
    // selecting in it.
    log.addAndMakeVisible (cover);

    // No scroll bars shown, but vertical scrolling stays allowed, so a drag or the wheel still
    // moves the log.
    viewport.setScrollBarsShown (false, false, true, false);
    viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
    // False: the log is a member, so the viewport must not delete it.
    viewport.setViewedComponent (&log, false);
    addAndMakeVisible (viewport);

    setUpIconButton (copyButton, EmbeddedResourcesData::icon_copy_w128_png,
                     EmbeddedResourcesData::icon_copy_w128_pngSize, "Copy log to clipboard");
    setUpIconButton (clearButton, EmbeddedResourcesData::del_w64_png,
                     EmbeddedResourcesData::del_w64_pngSize, "Clear log");
    copyButton.onClick = [this] { copyLogToClipboard(); };
    clearButton.onClick = [this] { clearLog(); };
    addAndMakeVisible (copyButton);
    addAndMakeVisible (clearButton);

    // What an earlier monitor of this feed logged shows again.
    for (const auto& line : lines)
        insertLine (line);
    // Counted from the kept lines, which include any this feed logged before.
    lineCount = lines.size();

    // Asleep until something comes, unless entries wait already.
    feed.setOnNewEntries (this, [this] { newEntriesArrived(); });
    // This monitor became the reader just above, so it now decides whether the feed accepts
    // entries.
    updateAccepting();

    // A false result means entries came before the monitor could sleep, so they are drained now
    // and the timer starts.
    if (! feed.sleepUntilNewEntries())
        newEntriesArrived();
}

MidiMonitor::~MidiMonitor()
{
    // Stopped first so no drain runs while the feed's callback is being cleared.
    stopTimer();
    // An older monitor replaced by a newer one leaves the newer one's accepting as it is.
    if (feed.isReader (this))
        feed.setAccepting (false);
    feed.clearOnNewEntries (this);
}

//==============================================================================
void MidiMonitor::pushFromAudioThread (const juce::MidiMessage& message) noexcept
{
    pushFromAudioThread (message.getRawData(), message.getRawDataSize());
}

void MidiMonitor::pushFromAudioThread (const juce::uint8* data, int numBytes) noexcept
{
    feed.push (data, numBytes);
}

void MidiMonitor::pushFromAudioThread (const juce::MidiMessage& message, juce::int64 nowMillis) noexcept
{
    pushFromAudioThread (message.getRawData(), message.getRawDataSize(), nowMillis);
}

void MidiMonitor::pushFromAudioThread (const juce::uint8* data, int numBytes, juce::int64 nowMillis) noexcept
{
    feed.push (data, numBytes, nowMillis);
}

void MidiMonitor::drainQueue()
{
    feed.popAll ([this] (const MidiMonitorEntry& entry) { formatEntry (entry); });
}

void MidiMonitor::newEntriesArrived()
{
    // The first entry shows at once; what follows it is taken every drainIntervalMs.
    drainQueue();

    // Started only once; later wake-ups while it runs just drain.
    if (! isTimerRunning())
        startTimer (drainIntervalMs);
}

void MidiMonitor::timerCallback()
{
    // When sleeping fails because entries raced in, the timer keeps running and the next tick
    // takes them.
    if (feed.hasEntries())
        drainQueue();
    else if (feed.sleepUntilNewEntries())
        stopTimer();
}

//==============================================================================
juce::String MidiMonitor::noteName (int noteNumber)
{
    // Naturals get a leading space so every name is two characters wide.
    static const char* const names[] = { " C", "C#", " D", "D#", " E", " F",
                                         "F#", " G", "G#", " A", "A#", " B" };
    const auto note = juce::jlimit (0, 127, noteNumber);
    // The octave is the note divided by 12, with no offset: 60 gives " C5", 0 gives " C0", 127
    // gives " G10".
    return juce::String (names[note % 12]) + juce::String ((int) (note / 12.0));
}

bool MidiMonitor::formatLine (const MidiMonitorEntry& entry, juce::String& text, juce::Colour& colour)
{
    const auto* raw = entry.message.getRawData();
    const auto size = entry.message.getRawDataSize();

    // An empty message logs nothing.
    if (raw == nullptr || size < 1)
        return false;

    const int status = raw[0];
    const int channel = (status & 0x0f) + 1;
    // A missing data byte reads as 0.
    const int b1 = size > 1 ? raw[1] : 0;
    const int b2 = size > 2 ? raw[2] : 0;
    // Padded to eight digits, which is as wide as the feed's maximumTime of 99999999.
    const auto t = (long long) entry.time;

    switch (status & 0xf0)
    {
        case 0x90:
            // A note-on with velocity 0 falls through and is logged as a note-off.
            if (b2 > 0)
            {
                text = juce::String::formatted ("%08lld Note On         CH: %2d    NOTE: %3d (", t, channel, b1)
                     + noteName (b1)
                     + juce::String::formatted (")  VELOCITY: %3d\n", b2);
                colour = juce::Colour (0xFF06FF06);
                return true;
            }
            [[fallthrough]];

        case 0x80:
            text = juce::String::formatted ("%08lld Note Off        CH: %2d    NOTE: %3d (", t, channel, b1)
                 + noteName (b1)
                 + juce::String::formatted (")  VELOCITY: %3d\n", b2);
            colour = juce::Colour (0xFF009696);
            return true;

        case 0xb0:
            text = juce::String::formatted ("%08lld Controller      CH: %2d  CC NUM: %3d  VALUE: %3d\n", t, channel, b1, b2);
            colour = juce::Colour (0xFF0AA5FF);
            return true;

        case 0xc0:
            text = juce::String::formatted ("%08lld Prog Change     CH: %2d  PC NUM: %3d\n", t, channel, b1);
            colour = juce::Colour (0xFFB441C8);
            return true;

        case 0xd0:
            text = juce::String::formatted ("%08lld Channel Aft     CH: %2d   VALUE: %3d\n", t, channel, b1);
            colour = juce::Colour (0xFF32D2D2);
            return true;

        case 0xe0:
            // The 14-bit value arrives low seven bits first and is centred on 0: bytes 0, 64 give
            // 0; bytes 127, 127 give 8191; bytes 0, 0 give -8192.
            text = juce::String::formatted ("%08lld Pitch Bender    CH: %2d   VALUE: %5d\n", t, channel, (b1 + b2 * 128) - 8192);
            colour = juce::Colour (0xFFFF0532);
            return true;

        case 0xa0:
            text = juce::String::formatted ("%08lld Poly Aft        CH: %2d    NOTE: %3d (", t, channel, b1)
                 + noteName (b1)
                 + juce::String::formatted (")  VALUE: %3d\n", b2);
            colour = juce::Colour (0xFF32D2D2);
            return true;

        default:
            break;
    }

    // System Exclusive is the only system message logged; every other F-status byte adds no line.
    if (status != 0xf0)
        return false;

    // The bytes between the leading F0 and the closing F7; a message that arrived
    // without its F7 loses none of its data bytes.
    const auto end = raw[size - 1] == 0xf7 ? size - 1 : size;
    text = juce::String::formatted ("%08lld System Exclusive: F0 ", t);

    // Each byte is printed in upper-case hex with no fixed width, so 0x05 shows as "5".
    for (int i = 1; i < end; ++i)
        text << juce::String::formatted ("%0X ", (unsigned int) raw[i]);

    // F7 is always written, whether or not the message held it.
    text << "F7\n";
    colour = juce::Colour (0xFFFFFF00);
    return true;
}

void MidiMonitor::formatEntry (const MidiMonitorEntry& entry)
{
    juce::String text;
    juce::Colour colour;

    if (formatLine (entry, text, colour))
        addLine (text, colour);
}

//==============================================================================
void MidiMonitor::addLine (const juce::String& text, juce::Colour colour)
{
    const Line line { text, colour };
    // Kept in the feed as well, so a later monitor and a font change can show the line again.
    lines.add (line);
    insertLine (line);

    // Past the limit, the first row is selected through its newline and replaced by nothing, and
    // the kept lines drop their first one to stay in step.
    if (++lineCount > maximumLines)
    {
        const auto firstLineEnd = log.getText().indexOfChar ('\n');

        log.setHighlightedRegion ({ 0, firstLineEnd + 1 });
        log.insertTextAtCaret ({});
        lines.remove (0);
        --lineCount;
    }

    log.moveCaretToEnd();
    scrollToCaret();
}

void MidiMonitor::insertLine (const Line& line)
{
    // The colour is set before the text is inserted, so the new text takes this line's colour
    // while the earlier lines keep theirs.
    log.moveCaretToEnd();
    log.setColour (juce::TextEditor::textColourId, line.colour);
    log.insertTextAtCaret (line.text);
}

void MidiMonitor::scrollToCaret()
{
    const auto caret = log.getCaretRectangle();
    // Puts the caret's bottom at the viewport's bottom, or at the top while the log is shorter
    // than the viewport.
    viewport.setViewPosition (0, juce::jmax (0, caret.getBottom() - viewport.getHeight()));
}

void MidiMonitor::copyLogToClipboard()
{
    // Plain text only; the colours are not copied.
    juce::SystemClipboard::copyTextToClipboard (log.getText());
}

void MidiMonitor::clearLog()
{
    log.clear();
    log.moveCaretToTop (false);
    // The kept lines are cleared too, so a monitor opened later starts empty.
    lines.clear();
    lineCount = 0;
    viewport.setViewPosition (0, 0);
}

//==============================================================================
juce::Font MidiMonitor::logFont() const
{
    // The columns of the log line up only in a fixed-width face: where "Courier New"
    // is not installed, the system's own fixed-width face stands in.
    static const auto faceName = juce::Font::findAllTypefaceNames().contains ("Courier New")
                                   ? juce::String ("Courier New")
                                   : juce::Font::getDefaultMonospacedFontName();

    return juce::Font (faceName, fontHeight, juce::Font::bold);
}

void MidiMonitor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF000000));
}

void MidiMonitor::resized()
{
    const auto width = getWidth();
    // Two eightieths of the width: a width of 800 gives a font height of 20, clamped between 0.1
    // and 10000.
    const auto newHeight = juce::jlimit (0.1f, 10000.0f, (float) width / 80.0f * 2.0f);

    // The lines are set again only when the height actually changes.
    if (newHeight != fontHeight)
    {
        fontHeight = newHeight;
        log.setFont (logFont());

        // Set every line again in the new font, each in its own colour.
        log.clear();

        for (const auto& line : lines)
            insertLine (line);
    }

    // Tall enough for maximumLines rows at the current height (200 rows at 20 gives 4000 pixels);
    // the viewport scrolls over it.
    log.setBounds (0, 0, width, juce::roundToInt ((float) maximumLines * fontHeight));
    cover.setBounds (log.getLocalBounds());
    viewport.setBounds (getLocalBounds());
    // Two 32-pixel buttons at the top right with 8-pixel gaps: copy at width - 40, clear at width
    // - 80.
    copyButton.setBounds (width - 40, 2, 32, 32);
    clearButton.setBounds (width - 80, 2, 32, 32);

    // Keeps the newest line in view after the size or the font changes.
    log.moveCaretToEnd();
    scrollToCaret();
}

void MidiMonitor::visibilityChanged()
{
    // A monitor that is hidden or shown changes whether the feed should accept entries.
    updateAccepting();
}

void MidiMonitor::parentHierarchyChanged()
{
    // Being put into a parent or taken out of one changes it too.
    updateAccepting();
}

void MidiMonitor::updateAccepting()
{
    // Only the newest monitor of the feed decides: an editor replaced by a new one takes
    // its monitor down after the new one is shown, and must leave the log running.
    if (feed.isReader (this))
        feed.setAccepting (isVisible() && getParentComponent() != nullptr);
}
