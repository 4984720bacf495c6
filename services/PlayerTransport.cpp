#include "services/PlayerTransport.h"

#include <cmath>

PlayerTransport::PlayerTransport()
{
    readAheadThread.addTimeSliceClient (this);
    readAheadThread.startThread();
}

PlayerTransport::~PlayerTransport()
{
    readAheadThread.removeTimeSliceClient (this);
    readAheadThread.stopThread (2000);
}

//==============================================================================
void PlayerTransport::prepareToPlay (double outputSampleRate)
{
    const juce::ScopedLock sl (producerLock);
    const double here = filePosition();
    outputRate.store (outputSampleRate > 0.0 && std::isfinite (outputSampleRate) ? outputSampleRate : 0.0);

    // Room for one chunk of output at the widest ratio the file needs.
    const double ratio = outputRate.load() > 0.0 ? fileRate.load() / outputRate.load() : 1.0;
    readBuffer.setSize (2, (int) std::ceil (chunkFrames * juce::jmax (1.0, ratio)) + 16, false, false, true);
    restartAt (here);
    wakeReadAhead();
}

void PlayerTransport::wakeReadAhead()
{
    // A plain notify would let the thread sleep on until the time it last asked for.
    readAheadThread.moveToFrontOfQueue (this);
}

void PlayerTransport::setSource (std::unique_ptr<juce::AudioFormatReader> newReader)
{
    std::unique_ptr<juce::AudioFormatReader> previous;
    {
        const juce::ScopedLock sl (producerLock);
        playing.store (false);
        endOfStream.store (false);
        decodedGarbage.store (false);
        previous = std::move (reader);
        reader = std::move (newReader);
        fileRate.store (reader != nullptr ? reader->sampleRate : 0.0);
        fileLength.store (reader != nullptr ? reader->lengthInSamples : 0);

        const double out = outputRate.load();
        const double ratio = out > 0.0 ? fileRate.load() / out : 1.0;
        readBuffer.setSize (2, (int) std::ceil (chunkFrames * juce::jmax (1.0, ratio)) + 16, false, false, true);
        restartAt (0.0);
    }
    wakeReadAhead();
}

void PlayerTransport::start() noexcept
{
    if (fileLength.load() > 0)
    {
        playing.store (true);
        wakeReadAhead();
    }
}

void PlayerTransport::stop() noexcept
{
    playing.store (false);
}

void PlayerTransport::setPosition (double seconds)
{
    if (! std::isfinite (seconds))
        return;
    {
        const juce::ScopedLock sl (producerLock);
        const double frames = juce::jlimit (0.0, (double) fileLength.load(), seconds * fileRate.load());
        restartAt (frames);
    }
    wakeReadAhead();
}

double PlayerTransport::filePosition() const noexcept
{
    // Until the audio thread has taken up a new generation, the transport stands where
    // that generation starts.
    if (consumerGeneration.load (std::memory_order_acquire) != generation.load (std::memory_order_acquire))
        return seekPosition.load();
    return consumedPosition.load();
}

double PlayerTransport::getCurrentPosition() const noexcept
{
    const double rate = fileRate.load();
    return rate > 0.0 ? filePosition() / rate : 0.0;
}

juce::int64 PlayerTransport::getNextReadPosition() const noexcept
{
    const double in = fileRate.load(), out = outputRate.load();
    const double frames = filePosition();
    return (juce::int64) std::llround (in > 0.0 && out > 0.0 ? frames * out / in : frames);
}

double PlayerTransport::getLengthInSeconds() const noexcept
{
    const double rate = fileRate.load();
    return rate > 0.0 ? (double) fileLength.load() / rate : 0.0;
}

//==============================================================================
void PlayerTransport::restartAt (double position)
{
    seekPosition.store (position);
    generation.fetch_add (1, std::memory_order_acq_rel);

    // The ring may be emptied only while the audio thread is outside a block; it
    // checks `refilling` after announcing itself, so one of the two always sees the other.
    refilling.store (true);
    if (! consumerBusy.load())
    {
        readCount.store (writeCount.load());
        readOffset = 0;
        fillChunks();
    }
    refilling.store (false);
}

bool PlayerTransport::fillChunks()
{
    const auto g = generation.load (std::memory_order_acquire);
    if (g != producerGeneration)
    {
        producerGeneration = g;
        producerPosition = (juce::int64) std::llround (seekPosition.load());
        producerFinished = false;
        for (auto& i : interpolators)
            i.reset();
    }

    const double out = outputRate.load();
    const juce::int64 length = fileLength.load();
    if (reader == nullptr || producerFinished || ! (out > 0.0))
        return false;

    const double ratio = fileRate.load() / out;
    bool filled = false;

    while (writeCount.load() - readCount.load (std::memory_order_acquire) < (juce::uint32) numChunks)
    {
        auto& chunk = chunks[(size_t) (writeCount.load() % numChunks)];
        const juce::int64 start = producerPosition;
        int frames = 0;

        if (ratio == 1.0)
        {
            frames = (int) juce::jmin ((juce::int64) chunkFrames, length - start);
            if (frames > 0)
            {
                reader->read (&readBuffer, 0, frames, start, true, true);
                screenDecoded (frames);
            }
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::copy (chunk.samples[ch], readBuffer.getReadPointer (ch), juce::jmax (0, frames));
            producerPosition += juce::jmax (0, frames);
        }
        else
        {
            const int needed = juce::jmin (readBuffer.getNumSamples(), (int) std::ceil (chunkFrames * ratio) + 8);
            reader->read (&readBuffer, 0, needed, start, true, true);   // zeros beyond the end
            screenDecoded (needed);
            int used = 0;
            for (int ch = 0; ch < 2; ++ch)
                used = interpolators[ch].process (ratio, readBuffer.getReadPointer (ch), chunk.samples[ch], chunkFrames);
            producerPosition += used;
            frames = producerPosition >= length ? juce::jlimit (0, chunkFrames, (int) std::ceil ((double) (length - start) / ratio))
                                                : chunkFrames;
        }

        chunk.frames = juce::jmax (0, frames);
        chunk.generation = producerGeneration;
        chunk.last = producerPosition >= length;
        writeCount.fetch_add (1, std::memory_order_release);
        filled = true;

        if (chunk.last)
        {
            producerFinished = true;
            break;
        }
        if (generation.load (std::memory_order_acquire) != producerGeneration)
            break;
    }
    return filled;
}

void PlayerTransport::screenDecoded (int numFrames) noexcept
{
    if (! decodedGarbage.load (std::memory_order_relaxed))
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto* samples = readBuffer.getReadPointer (ch);
            for (int i = 0; i < numFrames; ++i)
            {
                if (! (std::abs (samples[i]) <= garbageLevel))   // a NaN fails the test too
                {
                    decodedGarbage.store (true, std::memory_order_relaxed);
                    break;
                }
            }
        }
    }

    // A file that decoded to garbage once is not trusted again: the rest of it is
    // silence rather than bursts of noise between damaged frames.
    if (decodedGarbage.load (std::memory_order_relaxed))
        readBuffer.clear (0, numFrames);
}

int PlayerTransport::useTimeSlice()
{
    const juce::ScopedLock sl (producerLock);

    if (fillChunks())
        return 1;

    // A chunk lasts about 21 ms at 48 kHz: while playing, the ring (32 chunks) is topped
    // up every 20 ms. Stopped, unloaded or read to the end, only a call of this class
    // brings new work, and each one wakes the thread: until then it sleeps.
    return playing.load (std::memory_order_relaxed) && ! producerFinished && reader != nullptr ? 20 : idleSliceMs;
}

//==============================================================================
void PlayerTransport::getNextAudioBlock (float* left, float* right, int numSamples) noexcept
{
    juce::FloatVectorOperations::clear (left, numSamples);
    juce::FloatVectorOperations::clear (right, numSamples);

    if (! playing.load (std::memory_order_relaxed))
        return;

    consumerBusy.store (true);
    if (refilling.load())
    {
        consumerBusy.store (false);   // a refill is under way: this block stays silent
        return;
    }

    const auto g = generation.load (std::memory_order_acquire);
    if (consumerGeneration.load (std::memory_order_relaxed) != g)
    {
        consumedPosition.store (seekPosition.load());
        consumerGeneration.store (g, std::memory_order_release);
    }

    const double in = fileRate.load(), out = outputRate.load();
    const double ratio = out > 0.0 ? in / out : 1.0;
    double position = consumedPosition.load (std::memory_order_relaxed);
    int done = 0;

    while (done < numSamples)
    {
        const auto r = readCount.load (std::memory_order_relaxed);
        if (r == writeCount.load (std::memory_order_acquire))
            break;   // the read-ahead has nothing yet: the rest of the block is silent

        const auto& chunk = chunks[(size_t) (r % numChunks)];
        if (chunk.generation != g)
        {
            // A chunk of a generation begun during this block waits for the next one;
            // only older chunks are skipped.
            if (chunk.generation == generation.load (std::memory_order_acquire))
                break;
            readOffset = 0;
            readCount.store (r + 1, std::memory_order_release);
            continue;
        }

        const int take = juce::jmin (chunk.frames - readOffset, numSamples - done);
        if (take > 0)
        {
            juce::FloatVectorOperations::copy (left + done, chunk.samples[0] + readOffset, take);
            juce::FloatVectorOperations::copy (right + done, chunk.samples[1] + readOffset, take);
            done += take;
            readOffset += take;
            position += take * ratio;
        }

        if (readOffset >= chunk.frames)
        {
            const bool last = chunk.last;
            readOffset = 0;
            readCount.store (r + 1, std::memory_order_release);
            if (last)
            {
                position = (double) fileLength.load();
                playing.store (false);
                endOfStream.store (true, std::memory_order_release);
                break;
            }
        }
    }

    consumedPosition.store (position, std::memory_order_relaxed);
    consumerBusy.store (false);
}
