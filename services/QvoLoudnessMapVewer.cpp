/*
 * Computes and draws the loudness strip. loadFile stops any running analysis and hands the file to
 * the map's thread. There run checks the file and takes its MD5 digest, then either redraws cached
 * bars or reads the audio chunk by chunk with readMaxLevels, drawing one bar per chunk into
 * mapImage. The lock guards mapImage, cursorX, numPoints, current, cache and pendingFile between
 * that thread and the message thread. Async updates from the thread only trigger repaints, and
 * stopAnalysis must finish before the file or reader changes.
 */
#include "services/QvoLoudnessMapVewer.h"

#include "core/files/UserFiles.h"
#include "services/CogIcon.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cmath>
#include <limits>

namespace
{
/** Reads a file for its digest, ending early (as if at its end) when asked to stop, so a
    long file never holds up a new load. */
class StoppableFileInput : public juce::InputStream
{
public:
    StoppableFileInput (const juce::File& file, std::function<bool()> stop)
        : in (file), shouldStop (std::move (stop)) {}

    bool openedOk() const                       { return in.openedOk(); }
    // An empty stop function never stops the stream.
    bool stopped() const                        { return shouldStop != nullptr && shouldStop(); }

    juce::int64 getTotalLength() override       { return in.getTotalLength(); }
    bool isExhausted() override                 { return stopped() || in.isExhausted(); }
    // Returning 0 makes the digest see the end of the stream, so a stopped digest covers only the
    // bytes read so far; run discards it by checking stop() afterwards.
    int read (void* dest, int bytes) override   { return stopped() ? 0 : in.read (dest, bytes); }
    juce::int64 getPosition() override          { return in.getPosition(); }
    bool setPosition (juce::int64 pos) override { return in.setPosition (pos); }

private:
    juce::FileInputStream in;
    std::function<bool()> shouldStop;
};

juce::Colour brighterForIcon (juce::Colour c)
{
    // Each channel moves 1/1.4 of its distance closer to white, e.g. 115 becomes 255 - 140 / 1.4 =
    // 155, with a fixed alpha of 242.
    const auto lift = [] (juce::uint8 v) { return (juce::uint8) (255 - (int) ((255 - (int) v) / 1.4)); };
    return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), (juce::uint8) 242);
}
}

QvoLoudnessMapVewer::QvoLoudnessMapVewer (int width, juce::Colour upper, juce::Colour lower)
    : juce::Thread ("QvoLoudnessMapVewer"),
      pointWidth (juce::jmax (1, width)),
      upperColour (upper),
      lowerColour (lower),
      cursorColour (upper.overlaidWith (lower))
{
    formatManager.registerBasicFormats();
    busyIcon = makeCogIcon();
}

QvoLoudnessMapVewer::~QvoLoudnessMapVewer()
{
    stopAnalysis();
    cancelPendingUpdate();
}

juce::String QvoLoudnessMapVewer::digestOf (const juce::File& file, const std::function<bool()>& shouldStop)
{
    StoppableFileInput input (file, shouldStop);

    // Every file that cannot be opened gets the same digest text.
    if (! input.openedOk())
        return juce::MD5().toHexString();

    const juce::MD5 digest (input);
    return digest.toHexString();
}

void QvoLoudnessMapVewer::stopAnalysis()
{
    // The analysis checks the flag before each chunk and while it reads for the digest, so
    // this waits at most for one chunk; only then may the file and the reader change.
    running = false;
    signalThreadShouldExit();
    // A timeout of -1 waits as long as the thread takes.
    waitForThreadToExit (-1);
    analysing = false;
}

void QvoLoudnessMapVewer::loadFile (const juce::File& file)
{
    stopAnalysis();

    {
        const juce::ScopedLock sl (lock);
        pendingFile = file;
    }

    // Both flags are raised before the thread starts, so its stop check sees running as true and
    // paint shows the busy icon at once.
    running = true;
    analysing = true;
    startThread();
}

void QvoLoudnessMapVewer::run()
{
    const auto stop = [this] { return threadShouldExit() || ! running.load(); };
    // Every way out of run goes through finish, which clears analysing and asks the message thread
    // for a repaint.
    const auto finish = [this]
    {
        analysing = false;
        triggerAsyncUpdate();
    };

    juce::File file;
    {
        const juce::ScopedLock sl (lock);
        file = pendingFile;
    }

    // Streamed rather than read whole, so only checked to be a regular file: a FIFO would
    // hold this thread in its open, and stopAnalysis with it.
    if (UserFiles::check (file, std::numeric_limits<juce::int64>::max()) != UserFiles::Outcome::ok)
        return finish();

    // The digest is read without the lock, so a long file does not hold up paint or resized.
    const auto key = digestOf (file, stop);

    if (stop())
        return finish();

    {
        const juce::ScopedLock sl (lock);

        // A cache hit redraws the stored bars from the left edge and takes the stored length,
        // without opening a reader.
        for (auto& entry : cache)
        {
            if (entry.key == key)
            {
                current = entry;
                lengthSeconds = entry.lengthSeconds;
                clearMap();

                for (auto& p : current.points)
                    drawPoint (p.first, p.second);

                busy = false;
                return finish();
            }
        }
    }

    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));

    // A file no format reads leaves the previous picture, length and entry.
    if (reader == nullptr || reader->sampleRate <= 0.0 || reader->lengthInSamples <= 0)
        return finish();

    const auto total = reader->lengthInSamples;
    juce::int64 chunk = 0;

    {
        const juce::ScopedLock sl (lock);
        lengthSeconds = (double) total / reader->sampleRate;
        current = { key, {}, lengthSeconds.load() };
        clearMap();
        // A remainder adds one short last chunk, e.g. 1000 samples over 3 points gives chunks of
        // 333, 333, 333 and 1.
        chunk = numPoints > 0 ? total / numPoints : 0;
    }

    // Too narrow a strip or too short a file has no slot to analyse: the map stays blank.
    if (chunk <= 0)
    {
        busy = false;
        return finish();
    }

    ++analyses;
    // At most two channels are read; a mono file draws its one channel in both halves.
    const int channels = (int) juce::jmin (2u, reader->numChannels);
    juce::int64 position = 0;

    while (! stop())
    {
        // The lock is held for one chunk at a time, so paint and resized wait at most for a single
        // readMaxLevels call.
        const juce::ScopedLock sl (lock);

        juce::Range<float> levels[2];
        reader->readMaxLevels (position, juce::jmin (chunk, total - position), levels, channels);

        if (channels < 2)
            levels[1] = levels[0];

        // Only the top of each range, the positive peak, sets a bar.
        const auto left = levels[0].getEnd(), right = levels[1].getEnd();
        drawPoint (left, right);
        current.points.emplace_back (left, right);
        position += chunk;

        // The entry is cached only once the last chunk is read; a stopped analysis is never
        // cached, so that file is read again on its next load.
        if (position >= total)
        {
            reader.reset();
            cache.push_back (current);
            busy = false;
            break;
        }

        // Each finished chunk asks for a repaint, so the bars appear as they are computed.
        triggerAsyncUpdate();
    }

    finish();
}

void QvoLoudnessMapVewer::handleAsyncUpdate()
{
    repaint();
}

bool QvoLoudnessMapVewer::waitUntilIdle (int timeoutMs)
{
    return waitForThreadToExit (timeoutMs);
}

void QvoLoudnessMapVewer::clearMap()
{
    // The cursor goes back to the left even without an image, so later bars stay in step.
    cursorX = 0;

    if (! mapImage.isValid())
        return;

    mapImage.clear (mapImage.getBounds());
    juce::Graphics g (mapImage);
    const auto half = (float) (mapImage.getHeight() / 2);
    const auto width = (float) mapImage.getWidth();

    g.setColour (upperColour);
    // Two 2-pixel lines, the upper colour just above the middle and the lower just below, mark the
    // baseline.
    g.drawLine (0.0f, half - 1.0f, width, half - 1.0f, 2.0f);
    g.setColour (lowerColour);
    g.drawLine (0.0f, half + 1.0f, width, half + 1.0f, 2.0f);
}

void QvoLoudnessMapVewer::drawPoint (float a, float b)
{
    if (mapImage.isValid())
    {
        juce::Graphics g (mapImage);
        const auto half = (float) (mapImage.getHeight() / 2);
        // Non-finite levels draw as 0, and levels are clamped to 0..1; a bar is half * level high,
        // and its width of pointWidth - 1 leaves a one-pixel gap.
        const auto up = juce::jlimit (0.0f, 1.0f, std::isfinite (a) ? a : 0.0f);
        const auto down = juce::jlimit (0.0f, 1.0f, std::isfinite (b) ? b : 0.0f);
        const auto x = (float) cursorX, w = (float) (pointWidth - 1);

        g.setColour (upperColour);
        g.fillRoundedRectangle (x, half - half * up, w, half * up, 2.0f);
        g.setColour (lowerColour);
        g.fillRoundedRectangle (x, half, w, half * down, 2.0f);
    }

    // The cursor advances even when there is no image to draw on.
    cursorX += pointWidth;
}

void QvoLoudnessMapVewer::paint (juce::Graphics& g)
{
    const auto length = lengthSeconds.load();

    if (length <= 0.0)
        return;

    const juce::ScopedLock sl (lock);

    if (! mapImage.isValid())
        return;

    g.drawImageAt (mapImage, 0, 0);

    const auto position = juce::jlimit (0.0, length, positionSeconds.load());
    // The cursor sits at width * position / length, e.g. 30 s of 120 s on a 400-pixel strip gives
    // x = 100.
    const auto x = (float) ((double) getWidth() * position / length);

    g.setColour (cursorColour);
    g.drawLine (x, 0.0f, x, (float) getHeight(), 2.0f);

    if (x > 1.0f)
    {
        // The played part is copied, clipped to the image width, turned to the mean of its RGB at
        // 60% alpha, and drawn over the coloured bars.
        const auto played = juce::jmin ((int) x, mapImage.getWidth());
        auto grey = mapImage.getClippedImage ({ 0, 0, played, mapImage.getHeight() }).createCopy();

        {
            juce::Image::BitmapData pixels (grey, juce::Image::BitmapData::readWrite);

            for (int y = 0; y < pixels.height; ++y)
            {
                for (int px = 0; px < pixels.width; ++px)
                {
                    const auto c = pixels.getPixelColour (px, y);
                    const auto mean = (juce::uint8) (((int) c.getRed() + (int) c.getGreen() + (int) c.getBlue()) / 3);
                    pixels.setPixelColour (px, y, juce::Colour (mean, mean, mean, (juce::uint8) ((float) c.getAlpha() * 0.6f)));
                }
            }
        }

        g.drawImageAt (grey, 0, 0);
    }

    if (analysing.load() || busy.load())
    {
        g.setColour (brighterForIcon (cursorColour));
        // The icon path turns by 0.05 radians around the centre on each paint, so it spins only
        // while repaints keep coming.
        busyIcon.applyTransform (juce::AffineTransform::rotation (0.05f, (float) getWidth() / 2.0f, (float) getHeight() / 2.0f));
        g.fillPath (busyIcon);
    }
}

void QvoLoudnessMapVewer::resized()
{
    const int w = getWidth(), h = getHeight();

    {
        const juce::ScopedLock sl (lock);
        // A zero size leaves no image, and drawing then skips; a new size starts blank, and bars
        // already drawn are not redrawn here.
        mapImage = w > 0 && h > 0 ? juce::Image (juce::Image::ARGB, w, h, true) : juce::Image();
        numPoints = w / pointWidth;
        cursorX = 0;
    }

    busyIcon = makeCogIcon();
    const auto side = (float) juce::jmax (1, h - 20);
    // The icon is fitted to a square of side h - 20, placed 10 px from the top and centred
    // horizontally.
    busyIcon.applyTransform (busyIcon.getTransformToScaleToFit ((float) (w - h + 20) / 2.0f, 10.0f, side, side, true));
}

void QvoLoudnessMapVewer::mouseUp (const juce::MouseEvent& e)
{
    const auto length = lengthSeconds.load();

    // Clicks do nothing during an analysis, before a length is known, without a handler or at zero
    // width.
    if (analysing.load() || length <= 0.0 || onSeek == nullptr || getWidth() <= 0)
        return;

    busy = true;
    // A click maps to x * length / width, e.g. pixel 50 of 200 on a 120 s file asks for 30 s; busy
    // keeps the icon turning until the seek clears it.
    onSeek (juce::jlimit (0.0, length, (double) e.x * length / (double) getWidth()));
}

QvoLoudnessMapVewer::LoudnessMapCacheEntry QvoLoudnessMapVewer::getCurrentEntry() const
{
    const juce::ScopedLock sl (lock);
    return current;
}

int QvoLoudnessMapVewer::getCacheSize() const
{
    const juce::ScopedLock sl (lock);
    return (int) cache.size();
}

juce::Image QvoLoudnessMapVewer::getMapImage() const
{
    const juce::ScopedLock sl (lock);
    // A copy is returned, so the caller never shares pixels with the analysis thread.
    return mapImage.isValid() ? mapImage.createCopy() : juce::Image();
}
