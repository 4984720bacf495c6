/*
 * Draws a piano-roll overview of a sequence into a cached image sized to the component, paints it
 * with a position line, and follows the player through a timer that reads positionCallback.
 * keepShownIn ties the monitor to a record outside it. showSequence, setShowingSequence and
 * clearSequence write into that record. A monitor attached to a record redraws its overview once
 * resized() finds it has area, and overviewPending bridges the time before layout. Clicks seek
 * through seekCallback, and a single dropped ".mid" file goes to fileCallback.
 */
#include "miditools/monitors/VoiceMonitor.h"

#include <cmath>

namespace
{
    /** A position from outside, as a fraction: non-finite is 0, the rest within 0..1. */
    float toFraction (float value) noexcept
    {
        // NaN gives 0 and 1.4 gives 1.
        return std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value) : 0.0f;
    }
}

VoiceMonitor::VoiceMonitor() = default;

VoiceMonitor::~VoiceMonitor()
{
    stopTimer();
}

//==============================================================================
void VoiceMonitor::timerCallback()
{
    // The position line moves only while a sequence is shown and playing: then it is
    // drawn 30 times a second; while it stands the monitor only looks now and then, and
    // without a sequence there is no line to move and the timer stops.
    const auto previous = position;
    if (positionCallback)
        position = toFraction (positionCallback());

    const bool moving = showingSequence && position != previous;
    if (moving)
        repaint();

    if (! showingSequence)
    {
        stopTimer();
        return;
    }

    const int interval = moving ? movingIntervalMs : idleIntervalMs;
    // The timer restarts only when the interval changes, so its phase holds while the rate stays
    // the same.
    if (getTimerInterval() != interval)
        startTimer (interval);
}

void VoiceMonitor::followPosition()
{
    // Starts at the fast rate; timerCallback drops to idleIntervalMs once the position stands
    // still.
    if (showingSequence)
        startTimer (movingIntervalMs);
    else
        stopTimer();
}

void VoiceMonitor::paint (juce::Graphics& g)
{
    if (overviewImage.isValid())
    {
        g.drawImageAt (overviewImage, 0, 0);
    }
    else
    {
        g.setColour (backgroundColour);
        g.fillRect (getLocalBounds());
    }

    if (showingSequence)
    {
        g.setColour (positionLineColour);
        g.fillRect ((int) ((float) getWidth() * position), 0, 1, getHeight());
    }
}

void VoiceMonitor::mouseDown (const juce::MouseEvent& e)
{
    // The click is divided by the width and clamped, so a click at x = 150 on a 300-pixel monitor
    // seeks to 0.5.
    if (showingSequence && seekCallback && getWidth() > 0)
        seekCallback (toFraction (e.position.x / (float) getWidth()));
}

bool VoiceMonitor::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Exactly one file, matched by extension only, ignoring case.
    return fileCallback && files.size() == 1 && files[0].endsWithIgnoreCase (".mid");
}

void VoiceMonitor::filesDropped (const juce::StringArray& files, int, int)
{
    if (fileCallback && ! files.isEmpty())
        fileCallback (files[0]);
}

//==============================================================================
void VoiceMonitor::showSequence (const juce::MidiFile& file)
{
    showSequence (MidiFileContent::fromMidiFile (file));
}

void VoiceMonitor::showSequence (const MidiFileContent& content)
{
    if (content.getNumTracks() > 0)
    {
        auto sequence = SequenceOverview::of (content);
        // Cleared so a later resized() does not redraw from the kept record; the image stays at
        // this size until the next showSequence or keepShownIn.
        overviewPending = false;
        drawOverview (sequence);

        // Content without tracks leaves both the image and the record unchanged.
        if (shown != nullptr)
            shown->sequence = std::move (sequence);
    }

    repaint();
}

void VoiceMonitor::clearSequence()
{
    showingSequence = false;
    // Called after showingSequence is false, so the timer stops.
    followPosition();
    position = 0.0f;
    overviewImage = {};
    overviewPending = false;

    if (shown != nullptr)
        *shown = {};

    repaint();
}

void VoiceMonitor::setShowingSequence (bool shouldShow)
{
    showingSequence = shouldShow;
    followPosition();

    if (shown != nullptr)
        shown->showingSequence = shouldShow;

    repaint();
}

void VoiceMonitor::keepShownIn (VoiceMonitorShown& record)
{
    shown = &record;
    showingSequence = record.showingSequence;
    followPosition();
    // Pending only when the record holds tracks.
    overviewPending = record.sequence.hasTracks;
    // Called directly so a monitor that already has its size draws at once; otherwise the overview
    // stays pending until layout.
    resized();
    repaint();
}

void VoiceMonitor::resized()
{
    if (overviewPending && shown != nullptr)
    {
        drawOverview (shown->sequence);
        // Stays pending while the component has no area, so the next resize tries again.
        overviewPending = overviewImage.isNull();
    }
}

void VoiceMonitor::drawOverview (const SequenceOverview& sequence)
{
    const auto width = getWidth();
    const auto height = getHeight();

    // A component without area has nothing to draw on.
    if (width <= 0 || height <= 0)
    {
        overviewImage = {};
        return;
    }

    overviewImage = juce::Image (juce::Image::RGB, width, height, true);
    juce::Graphics g (overviewImage);
    g.setColour (imageBackgroundColour);
    g.fillAll();

    const auto& notes = sequence.notes;
    const auto count = notes.size();

    if (count == 0)
        return;

    const auto first = sequence.first;
    const auto last = sequence.last;

    int highest = 0;
    int lowest = 127;

    for (const auto& note : notes)
    {
        highest = juce::jmax (highest, (int) note.key);
        lowest = juce::jmin (lowest, (int) note.key);
    }

    // A single key gets an octave of room on either side, so key 60 spans 48..72, a range of 24;
    // otherwise one key is added on each side, so keys 60..64 give 59..65, a range of 6.
    if (highest == lowest)
    {
        highest += 12;
        lowest -= 12;
    }
    else
    {
        highest += 1;
        lowest -= 1;
    }

    const auto w = (float) width;
    const auto h = (float) height;
    const auto range = (float) (highest - lowest);

    auto rowHeight = h / range;
    // Rows are at least 2 pixels and at most a tenth of the height: h = 120 and range 6 give 20,
    // capped to 12.
    rowHeight = rowHeight < 2.0f ? 2.0f : juce::jmin (rowHeight, h / 10.0f);

    // Outlines are drawn only when each note averages at least 5 pixels of width and rows are
    // taller than 4 pixels.
    const auto outlines = w / (float) count >= 5.0f && rowHeight > 4.0f;

    // A sequence whose events all share one time has no length to scale; its notes
    // are drawn from the left edge at their shortest.
    const auto span = last > first ? last - first : 1.0;
    // With the fallback span of 1, every note starts at x = 0.
    const auto xOf = [&] (double time) { return (float) ((time - first) * (double) w / span); };

    for (const auto& note : notes)
    {
        // The lowest key sits on the bottom edge and the highest at y = 0; with h = 120, a row of
        // 12, range 6 and lowest 59, key 62 lands at 108 − 3 × 108 / 6 = 54.
        const auto y = h - rowHeight - (float) ((int) note.key - lowest) * (h - rowHeight) / range;
        const auto x = xOf (note.start);
        // A note without an end is drawn 2 pixels long.
        const auto x2 = note.hasEnd ? xOf (note.end) : x + 2.0f;
        // One pixel is taken off to separate neighbouring bars, with 2 pixels as the minimum
        // width.
        const auto barWidth = juce::jmax (2.0f, x2 - x - 1.0f);
        // Velocity 32 gives 0.25, which is raised to 0.5, so soft notes stay visible.
        const auto brightness = juce::jlimit (0.5f, 1.0f, (float) note.velocity / 127.0f);
        const juce::Rectangle<float> bar (x, y, barWidth, rowHeight);

        g.setColour (juce::Colour::fromHSV (noteColour.getHue(), noteColour.getSaturation(),
                                            brightness, noteColour.getFloatAlpha()));
        g.fillRect (bar);

        if (outlines)
        {
            // Zero brightness makes the outline black whatever the hue.
            g.setColour (juce::Colour::fromHSV (noteColour.getHue(), noteColour.getSaturation(), 0.0f, 1.0f));
            g.drawRect (bar, 0.75f);
        }
    }
}
