#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

/** Plays one audio file at the output rate, read ahead on a thread of its own, so that
    the audio thread only copies samples that are already there: it takes no lock, never
    waits and never allocates.

    The read-ahead thread decodes the file, resamples it to the output rate and fills a
    ring of fixed chunks; the audio thread takes them in order. Every change of source,
    position or output rate starts a new generation: chunks of an older one are skipped
    by the audio thread, and when it is not inside a block at that moment the ring is
    emptied and filled again at once, so that the next block plays the new position.

    start, stop, setPosition, setSource and prepareToPlay may be called from any thread
    but the audio thread; getNextAudioBlock runs on the audio thread.
*/
class PlayerTransport : private juce::TimeSliceClient
{
public:
    PlayerTransport();
    ~PlayerTransport() override;

    /** The output rate; the read-ahead starts again where the transport stands. */
    void prepareToPlay (double outputSampleRate);

    /** Plays this reader from its beginning (stopped); nullptr unloads. */
    void setSource (std::unique_ptr<juce::AudioFormatReader> reader);

    void start() noexcept;
    void stop() noexcept;
    bool isPlaying() const noexcept { return playing.load (std::memory_order_relaxed); }

    /** Moves to this time of the file (clamped to its length). */
    void setPosition (double seconds);
    /** Seconds of the file given out so far. */
    double getCurrentPosition() const noexcept;
    /** The position in samples of the output rate (of the file while not prepared). */
    juce::int64 getNextReadPosition() const noexcept;
    double getLengthInSeconds() const noexcept;

    /** Fills both channels with the next samples while playing, silence otherwise or
        where the read-ahead has nothing yet. Audio thread. */
    void getNextAudioBlock (float* left, float* right, int numSamples) noexcept;

    /** True once after the last sample of the file was given out (the transport has
        stopped by itself). */
    bool takeEndOfStream() noexcept { return endOfStream.exchange (false, std::memory_order_acq_rel); }

    /** True once the loaded file has decoded to something no recording holds (a NaN, an
        infinity, or a sample beyond garbageLevel): from there on the file plays as
        silence. Cleared by setSource. */
    bool decodesToGarbage() const noexcept { return decodedGarbage.load (std::memory_order_relaxed); }

    /** A decoded sample beyond this (+18 dB over full scale) marks the file as garbage:
        a damaged MP3 decodes to values in the millions, a real file stays near 1. */
    static constexpr float garbageLevel = 8.0f;

    static constexpr int chunkFrames = 1024;
    static constexpr int numChunks = 32;

private:
    struct Chunk
    {
        float samples[2][chunkFrames];
        int frames = 0;
        std::uint32_t generation = 0;
        bool last = false;
    };

    int useTimeSlice() override;
    /** Has the read-ahead thread look for work now, however long it meant to sleep. */
    void wakeReadAhead();
    /** The read-ahead's sleep with nothing to do: only a wake brings it work then. (The
        thread itself still looks every 500 ms; a client due at each look had it wake
        twice for every call.) */
    static constexpr int idleSliceMs = 3600 * 1000;

    /** Starts a new generation at this file position and, when the audio thread is not
        inside a block, refills the ring at once. Called with producerLock held. */
    void restartAt (double filePosition);
    /** Fills free chunks; false when there was nothing to do. With producerLock held. */
    bool fillChunks();
    /** Checks what the reader just decoded into readBuffer; once garbage was seen the
        decoded frames are replaced by silence. With producerLock held. */
    void screenDecoded (int numFrames) noexcept;
    /** The position of the transport in file frames. */
    double filePosition() const noexcept;

    juce::TimeSliceThread readAheadThread { "Player reader" };
    /** Taken by the threads that fill the ring or change its source; never by the audio
        thread. */
    juce::CriticalSection producerLock;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioBuffer<float> readBuffer;
    juce::LagrangeInterpolator interpolators[2];
    std::uint32_t producerGeneration = 0;
    juce::int64 producerPosition = 0;
    bool producerFinished = true;

    std::unique_ptr<Chunk[]> chunks { new Chunk[numChunks] };
    std::atomic<juce::uint32> writeCount { 0 }, readCount { 0 };
    int readOffset = 0;   // audio thread (or the refill while it is outside a block)

    std::atomic<std::uint32_t> generation { 1 };
    std::atomic<std::uint32_t> consumerGeneration { 0 };
    std::atomic<double> seekPosition { 0.0 };      // file frames, where a generation starts
    std::atomic<double> consumedPosition { 0.0 };  // file frames given out (audio thread)
    std::atomic<double> fileRate { 0.0 }, outputRate { 0.0 };
    std::atomic<juce::int64> fileLength { 0 };

    std::atomic<bool> playing { false }, endOfStream { false }, decodedGarbage { false };
    std::atomic<bool> consumerBusy { false }, refilling { false };

    JUCE_DECLARE_NON_COPYABLE (PlayerTransport)
};
