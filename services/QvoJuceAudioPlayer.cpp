/*
 * Plays local audio files for the organ and draws their level. loadFile, under fileLock, turns a
 * URL into a reader for the transport. The audio thread's addToBuffer tries the same lock, so it
 * skips blocks while a load or prepareToPlay holds it; it then bounds, solos, scales and mixes the
 * decoded samples, and feeds the peak followers and the scope ring. End of file and garbage are
 * flagged from the audio thread and handled by handleAsyncUpdate on the message thread, which
 * rewinds, notifies and moves along the playlist. The timer's repaints draw needles and traces
 * from those atomics; prepareToPlay must come first, since an unprepared workBuffer has no room
 * and every block is skipped.
 */
#include "services/QvoJuceAudioPlayer.h"

#include "services/MissingLibraries.h"
#include "core/ActionMessages.h"
#include "core/files/UserFiles.h"

#include "core/BoundedSample.h"

#include <cmath>
#include <limits>

namespace
{
constexpr const char* updateMessage = ActionMessages::updateAudioPlayer;
constexpr float pi = juce::MathConstants<float>::pi;
}

QvoJuceAudioPlayer::QvoJuceAudioPlayer()
{
    formatManager.registerBasicFormats();

    // The scope rings start at silence, so a trace drawn before any audio shows a flat line.
    for (auto& v : ringLeft)
        v.store (0.0f, std::memory_order_relaxed);
    for (auto& v : ringRight)
        v.store (0.0f, std::memory_order_relaxed);

    self = this;

    setBufferedToImage (true);
    setOpaque (true);

    loudnessMap = std::make_unique<QvoLoudnessMapVewer> (8, juce::Colour (0xffffc0cb), juce::Colour (0xffffa500));
    // A click in the map goes through seekTo, so it gets the same checks and clamping as any other
    // seek.
    loudnessMap->onSeek = [this] (double seconds) { seekTo (seconds); };
    // Shown when the player is first laid out (resized): making a component visible asks
    // the desktop, which a new instance made without any window must not bring up.
    addChildComponent (*loudnessMap);
}

QvoJuceAudioPlayer::~QvoJuceAudioPlayer()
{
    // Teardown cancels a pending async update and stops the timer first, so neither runs against a
    // half-destroyed player. Only then is the reader taken from the transport and the map
    // destroyed.
    endOfFileHandOver.cancelPendingUpdate();
    stopTimer();
    transport.setSource (nullptr);
    loudnessMap.reset();
}

//==============================================================================
void QvoJuceAudioPlayer::prepareToPlay (double sampleRate, int blockSize)
{
    // The audio thread only try-locks fileLock, so holding it here makes blocks skip rather than
    // mix into a workBuffer that is being resized.
    const juce::ScopedLock sl (fileLock);

    // A zero block size would leave workBuffer empty, and addToBuffer treats an empty workBuffer
    // as unprepared.
    blockSize = juce::jmax (1, blockSize);
    transport.prepareToPlay (sampleRate);

    workBuffer.setSize (2, blockSize);
    workBuffer.clear();

    peakLeft.reset ((float) sampleRate);
    peakRight.reset ((float) sampleRate);
    outputSampleRate.store (sampleRate, std::memory_order_relaxed);
}

void QvoJuceAudioPlayer::addToBuffer (juce::AudioBuffer<float>& block)
{
    // A load in progress holds the lock: this block goes out without the file rather
    // than waiting for the disc.
    const juce::ScopedTryLock tl (fileLock);
    if (! tl.isLocked() || ! hasLoadedFile())
        return;

    const int capacity = workBuffer.getNumSamples();
    if (capacity == 0)
        return;

    // A host that delivers more samples than it announced is served in pieces of the
    // prepared size, so nothing is allocated here.
    const int total = block.getNumSamples();
    // The block is mixed in pieces no larger than workBuffer. For example, with capacity 512 and
    // 1300 samples delivered, the pieces are 512, 512 and 276, starting at 0, 512 and 1024.
    for (int start = 0; start < total; start += capacity)
        mixBlock (block, start, juce::jmin (capacity, total - start));

    if (transport.takeEndOfStream())
    {
        // takeEndOfStream is true only once per stop. The exchange keeps a second trigger from
        // queueing while the message thread has not yet handled the first.
        if (! endOfFilePending.exchange (true))
            endOfFileHandOver.triggerAsyncUpdate();
    }

    // The read-ahead finds garbage as it decodes; the editor hears of it once.
    if (transport.decodesToGarbage() && ! garbageSeen.load (std::memory_order_relaxed) && ! garbageSeen.exchange (true))
        endOfFileHandOver.triggerAsyncUpdate();
}

void QvoJuceAudioPlayer::mixBlock (juce::AudioBuffer<float>& block, int startSample, int numSamples)
{
    auto* left = workBuffer.getWritePointer (0);
    auto* right = workBuffer.getWritePointer (1);
    // This is read before the call because getNextAudioBlock stops the transport when it gives out
    // the last chunk; without it, the block holding the file's final samples would not be mixed.
    const bool wasPlaying = transport.isPlaying();
    transport.getNextAudioBlock (left, right, numSamples);

    // What a file decodes to is mixed after the organ's limiter, straight onto the
    // output: it is made finite and bounded before anything else sees it. Material past
    // full scale keeps its shape; the volume scales it like any other.
    boundSamples (left, numSamples, maxFileSample);
    boundSamples (right, numSamples, maxFileSample);

    const bool soloL = soloLeft.load (std::memory_order_relaxed);
    const bool soloR = soloRight.load (std::memory_order_relaxed);

    // With both solos set, each side gets the mean of the two channels: left 0.6 and right 0.2
    // give 0.4 on both.
    if (soloL && soloR)
    {
        for (int i = 0; i < numSamples; ++i)
            left[i] = right[i] = (left[i] + right[i]) * 0.5f;
    }
    else if (soloL)
    {
        juce::FloatVectorOperations::copy (right, left, numSamples);
    }
    else if (soloR)
    {
        juce::FloatVectorOperations::copy (left, right, numSamples);
    }

    if (wasPlaying)
    {
        // The output gets the gain; the meters and the scope below always see the unscaled
        // samples.
        const float gain = juce::jlimit (0.0f, 1.0f, volume.load (std::memory_order_relaxed));
        // A mono output gets only the left channel.
        const int channels = juce::jmin (2, block.getNumChannels());
        for (int ch = 0; ch < channels; ++ch)
            block.addFrom (ch, startSample, workBuffer, ch, 0, numSamples, gain);
    }

    // A wrapAt of 0 means the player has not been laid out, and the ring is left alone. The
    // position is advanced before each store, so the slot after the last one written receives the
    // next sample. When it wraps, slot 0 follows slot wrapAt − 1.
    const int wrapAt = ringWrapAt.load (std::memory_order_relaxed);
    int position = ringPosition.load (std::memory_order_relaxed);
    bool wrapped = false;

    for (int i = 0; i < numSamples; ++i)
    {
        const float l = left[i];
        const float r = right[i];
        // The followers run even while stopped, when the transport gives silence, so the meters
        // fall back to rest instead of freezing.
        peakLeft.process (l);
        peakRight.process (r);

        if (wrapAt > 0)
        {
            if (++position >= wrapAt)
            {
                position = 0;
                wrapped = true;
            }
            ringLeft[(size_t) position].store (l, std::memory_order_relaxed);
            ringRight[(size_t) position].store (r, std::memory_order_relaxed);
        }
    }

    ringPosition.store (position, std::memory_order_relaxed);
    // wrapped tells drawScopeFrame that the ring has filled a whole trace since it last drew one.
    if (wrapped)
        ringWrapped.store (true, std::memory_order_relaxed);

    // Bounded samples may exceed full scale, but the needle angle maps only 0 to 1 onto its
    // quarter circle.
    const float newLeft = juce::jlimit (0.0f, 1.0f, peakLeft.value);
    const float newRight = juce::jlimit (0.0f, 1.0f, peakRight.value);
    levelLeft.store (newLeft, std::memory_order_relaxed);
    levelRight.store (newRight, std::memory_order_relaxed);
    averageLevel.store ((newLeft + newRight) * 0.5f, std::memory_order_relaxed);
}

//==============================================================================
juce::String QvoJuceAudioPlayer::unsupportedFormatMessage (const juce::URL& file)
{
    const auto name = file.isLocalFile() ? file.getLocalFile().getFileName() : file.getFileName();
    // An .m4a name is refused outright; the library check never runs for it.
    if (name.endsWithIgnoreCase (".m4a"))
        return "M4A files cannot be played: this system has no M4A reader. "
               "Convert the file to MP3, Ogg Vorbis, FLAC, WAV or AIFF.";
    // The codec libraries are opened when a file of theirs is first chosen; one that
    // cannot be had refuses its files.
    return MissingLibraries::audioFileRefusal (name);
}

juce::String QvoJuceAudioPlayer::fileRefusal (const juce::URL& file)
{
    if (! file.isLocalFile())
        return {};
    // A URL that is not local gets no verdict here; loadFile refuses it separately. For local
    // files, any outcome but ok becomes its description.
    const auto outcome = UserFiles::check (file.getLocalFile(), std::numeric_limits<juce::int64>::max());
    return outcome == UserFiles::Outcome::ok ? juce::String() : UserFiles::describe (outcome);
}

bool QvoJuceAudioPlayer::loadFile (const juce::URL& file)
{
    const juce::ScopedLock sl (fileLock);

    // The file already loaded returns false like a refusal, and it is not reloaded or restarted.
    if (file == currentUrl)
        return false;

    // Only files on this computer are played; an address elsewhere is never fetched.
    if (! file.isLocalFile() || unsupportedFormatMessage (file).isNotEmpty() || fileRefusal (file).isNotEmpty())
        return false;

    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file.getLocalFile()));
    if (reader == nullptr)
        return false;

    const double rate = reader->sampleRate;
    // The transport divides by this rate, so it must be positive and finite. A zero-length file
    // loads, but start will not play it.
    if (! (rate > 0.0) || ! std::isfinite (rate) || reader->lengthInSamples < 0)
        return false;

    // The transport takes the reader over; the audio thread never touches a reader.
    transport.setSource (std::move (reader));
    // These flags belong to the previous file. An async update still queued for it finds
    // endOfFilePending cleared and does not rewind or advance, and the new file can give its own
    // garbage notice once.
    endOfFilePending.store (false);
    // The first blocks are decoded while the source is set: a file that is garbage from
    // its start is known now, and the message below carries it.
    garbageSeen.store (transport.decodesToGarbage());
    garbageNoticeTaken.store (false);

    currentUrl = file;
    fileSampleRate.store (rate, std::memory_order_relaxed);
    fileLoaded.store (true, std::memory_order_relaxed);

    // The map measures the file on its own thread; handing it over waits for nothing but
    // the end of a previous analysis step, and never happens on the audio thread.
    runOnMessageThread ([this, local = file.getLocalFile()]
    {
        if (loudnessMap != nullptr)
            loudnessMap->loadFile (local);
    });

    // setSource has left the transport stopped at the start. Command 1 plays, and command 0 does
    // nothing on a stopped transport.
    setTransport (autoPlay.load (std::memory_order_relaxed) ? 1 : 0);

    sendActionMessage (updateMessage);
    return true;
}

//==============================================================================
void QvoJuceAudioPlayer::runOnMessageThread (std::function<void()> call)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    // On the message thread the call runs at once. Elsewhere it is queued, and it runs only if the
    // captured self is still non-null when the message arrives.
    if (mm != nullptr && mm->isThisTheMessageThread())
    {
        call();
        return;
    }

    juce::MessageManager::callAsync ([safe = self, call = std::move (call)]
    {
        if (safe != nullptr)
            call();
    });
}

void QvoJuceAudioPlayer::selectItem (int index)
{
    runOnMessageThread ([this, index]
    {
        // The index is checked when the call runs on the message thread, against the playlist as
        // it stands then.
        if (index >= 0 && index < playlist.size())
        {
            currentIndex = index;
            loadFile (playlist[index]);
        }
    });
}

void QvoJuceAudioPlayer::previousItem()
{
    runOnMessageThread ([this]
    {
        // At the first item the index becomes −1 and nothing happens; the player does not wrap to
        // the end.
        const int index = currentIndex - 1;
        if (index >= 0 && index < playlist.size())
        {
            currentIndex = index;
            loadFile (playlist[index]);
        }
    });
}

void QvoJuceAudioPlayer::nextItem()
{
    runOnMessageThread ([this]
    {
        // At the last item nothing happens; the player does not wrap to the start.
        const int index = currentIndex + 1;
        if (index >= 0 && index < playlist.size())
        {
            currentIndex = index;
            loadFile (playlist[index]);
        }
    });
}

//==============================================================================
void QvoJuceAudioPlayer::moveTo (double seconds)
{
    transport.setPosition (seconds);
}

void QvoJuceAudioPlayer::setTransport (int command)
{
    if (! hasLoadedFile())
        return;

    switch (command)
    {
        // Command 0 stops and rewinds, command 1 plays, and command 2 pauses where the transport
        // stands. A command that would not change the state is ignored, as is any other number.
        case 0:
            if (transport.isPlaying())
            {
                transport.stop();
                moveTo (0.0);
            }
            break;

        case 1:
            if (! transport.isPlaying())
                transport.start();
            break;

        case 2:
            if (transport.isPlaying())
                transport.stop();
            break;

        default:
            break;
    }
}

void QvoJuceAudioPlayer::seekTo (double seconds)
{
    if (! hasLoadedFile() || ! std::isfinite (seconds))
        return;

    // Negative times go to the start; the transport clamps times past the end to the file's
    // length.
    moveTo (juce::jmax (0.0, seconds));

    if (loudnessMap != nullptr)
        loudnessMap->busy = false;
}

//==============================================================================
void QvoJuceAudioPlayer::handleAsyncUpdate()
{
    // End of file and garbage share one async updater, so a single callback may carry either or
    // both, and each is checked on its own.
    if (hasGarbageNotice())
        sendActionMessage (updateMessage);

    if (endOfFilePending.load())
        handleEndOfFile();
}

bool QvoJuceAudioPlayer::takeGarbageNotice() noexcept
{
    // It is true for at most one call per loaded file, since loadFile clears garbageNoticeTaken.
    return garbageSeen.load() && ! garbageNoticeTaken.exchange (true);
}

void QvoJuceAudioPlayer::handleEndOfFile()
{
    // The transport has stopped by itself; rewind, tell the editor, then go on to the
    // next item when there is one.
    seekTo (0.0);
    endOfFilePending.store (false);
    sendActionMessage (updateMessage);

    // For example, with three items and currentIndex 1, item 2 is loaded. At index 2 the player
    // stays rewound on the last item, and loadFile decides from autoPlay whether the next item
    // plays.
    if (playlist.size() > 1 && currentIndex >= 0 && currentIndex < playlist.size() - 1)
    {
        ++currentIndex;
        loadFile (playlist[currentIndex]);
    }
}

//==============================================================================
float QvoJuceAudioPlayer::ringSample (int channel, int index) const noexcept
{
    // An index outside the ring reads as silence.
    if (index < 0 || index >= ringSize())
        return 0.0f;
    return (channel == 0 ? ringLeft : ringRight)[(size_t) index].load (std::memory_order_relaxed);
}

void QvoJuceAudioPlayer::timerCallback()
{
    repaint();
}

void QvoJuceAudioPlayer::resized()
{
    const int w = getWidth() / 2;
    const int h = getHeight() / 2;

    // The scope is drawn at half the component's size and scaled up to its full bounds in paint.
    scopeImage = (w > 0 && h > 0) ? juce::Image (juce::Image::RGB, w, h, true) : juce::Image();

    const auto W = (float) w;
    const auto H = (float) h;
    needleLeftX = W * 0.25f;
    needleRightX = W - W * 0.25f;
    needlePivotY = H - 10.0f;
    traceLength = W * 0.5f;
    traceCentreY = H * 0.5f;
    needleLength = H / 3.0f;

    // For example, a width of 400 gives w 200 and traceLength 100. The ring then holds 101 slots
    // and wraps at 100, so slots 0 to 99 carry a trace. Slots that become newly in use are zeroed
    // so they show silence.
    const int newLength = juce::jlimit (0, ringCapacity, (int) (traceLength + 1.0f));
    const int oldLength = ringLength.load (std::memory_order_relaxed);
    for (int i = oldLength; i < newLength; ++i)
    {
        ringLeft[(size_t) i].store (0.0f, std::memory_order_relaxed);
        ringRight[(size_t) i].store (0.0f, std::memory_order_relaxed);
    }

    ringWrapAt.store (juce::jmin ((int) traceLength, newLength - 1), std::memory_order_relaxed);
    ringLength.store (newLength, std::memory_order_relaxed);

    if (loudnessMap != nullptr)
    {
        // The map keeps an 11-pixel margin on each side and a fixed place 400 pixels down.
        loudnessMap->setBounds (11, 400, juce::jmax (0, getWidth() - 22), 100);
        loudnessMap->setVisible (true);
    }
}

void QvoJuceAudioPlayer::drawScopeFrame()
{
    const int w = scopeImage.getWidth();
    const int h = scopeImage.getHeight();

    juce::Image next (juce::Image::RGB, w, h, false);
    juce::Graphics sg (next);
    sg.fillAll (juce::Colours::black);

    // The previous frame, a little smaller and dimmer: older frames drift to the top
    // centre and fade.
    sg.setOpacity (0.95f);
    sg.drawImage (scopeImage, 2, 0, w - 4, h - 2, 0, 0, w, h);
    sg.setOpacity (1.0f);

    const auto drawNeedle = [&] (float pivotX, float level, juce::Colour colour)
    {
        // Level 0 points the needle up and to the left, at −3π/4; level 1 points it up and to the
        // right, at −π/4, because screen y grows downwards.
        const float a = level * pi * 0.5f - 3.0f * pi * 0.25f;
        sg.setColour (colour);
        sg.drawLine (pivotX, needlePivotY,
                     pivotX + std::cos (a) * needleLength, needlePivotY + std::sin (a) * needleLength, 2.0f);
    };

    drawNeedle (needleLeftX, levelLeft.load (std::memory_order_relaxed), juce::Colour (0xff4682b4));
    drawNeedle (needleRightX, levelRight.load (std::memory_order_relaxed), juce::Colour (0xff8a2be2));

    // New traces are drawn only after the ring has wrapped. Between wraps, only the shrinking,
    // fading copy of earlier traces remains.
    if (ringWrapped.exchange (false))
    {
        const float average = averageLevel.load (std::memory_order_relaxed);
        const int count = juce::jmin ((int) std::ceil (traceLength), ringSize());

        juce::Path leftTrace, rightTrace;
        leftTrace.startNewSubPath (0.0f, traceCentreY);
        juce::Point<float> last { 0.0f, traceCentreY };

        for (int i = 0; i < count; ++i)
        {
            // A full-scale sample swings the trace half the centre height from the middle line.
            last = { (float) i, traceCentreY + ringSample (0, i) * traceCentreY * 0.5f };
            leftTrace.lineTo (last);
        }

        // The right channel's trace starts where the left one ended, so the two join into one line
        // across the image.
        rightTrace.startNewSubPath (last);
        for (int i = 0; i < count; ++i)
            rightTrace.lineTo (traceLength + (float) i, traceCentreY + ringSample (1, i) * traceCentreY * 0.5f);

        // The two traces turn their hues in opposite directions as the average level rises.
        sg.setColour (juce::Colour (0xff9acd32).withRotatedHue (average));
        sg.strokePath (leftTrace, juce::PathStrokeType (1.0f));
        sg.setColour (juce::Colour (0xffadff2f).withRotatedHue (1.0f - average));
        sg.strokePath (rightTrace, juce::PathStrokeType (1.0f));
    }

    scopeImage = next;
}

void QvoJuceAudioPlayer::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);

    if (loudnessMap != nullptr)
    {
        const auto position = hasLoadedFile() ? transport.getCurrentPosition() : 0.0;
        // The time is clamped to the map's length, so the map never shows a position beyond its
        // own.
        loudnessMap->positionSeconds = juce::jlimit (0.0, loudnessMap->getLengthSeconds(),
                                                     std::isfinite (position) ? position : 0.0);
        loudnessMap->repaint();
    }

    if (scopeImage.isValid())
    {
        // The scope advances once for each paint, and so with every repaint the timer asks for.
        drawScopeFrame();
        g.drawImage (scopeImage, getLocalBounds().toFloat());
    }

    if (transport.isPlaying())
    {
        // The time is shown only while playing.
        const auto position = juce::RelativeTime (transport.getCurrentPosition()).getDescription ("0");
        const auto length = juce::RelativeTime (transport.getLengthInSeconds()).getDescription ("0");

        g.setColour (juce::Colour (0xffa0a0a0));
        g.setFont (juce::Font (16.0f));
        g.drawText (position + " / " + length, 0, getHeight() - 30, getWidth(), 30,
                    juce::Justification::centred, true);
    }
}
