#pragma once

#include "services/QvoLoudnessMapVewer.h"

#include "core/RealtimeAsyncUpdater.h"
#include "services/PlayerPeakFollower.h"
#include "services/PlayerTransport.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <memory>

/** Plays audio files from a playlist along with the organ: the file is mixed into the
    instrument's output after the organ with its own volume, a solo for either channel,
    two level meters and a scope picture of needles and traces.

    The processor owns one player for its whole life and feeds it every block from the
    audio thread; the editor places the component and drives it. The player sends
    "UpdateAudioPlayer" through its own broadcaster after every successful load and at
    the end of every file.

    Threads: addToBuffer runs on the audio thread and only try-locks fileLock, so a load in
    progress costs the audio thread one block without the file, never a wait. The file is
    read ahead on a thread of the transport, so the audio thread never reads the disc and
    takes no lock to play it. The end of a file is noticed on the audio thread, raised as
    a flag and handled on the message thread (rewind, message, next item, in that order);
    playlist navigation called from another thread is carried over to the message thread
    too, so the playlist and currentIndex are only ever touched there.
*/
class QvoJuceAudioPlayer : public juce::Component,
                           public juce::Timer,
                           public juce::ActionBroadcaster
{
public:
    QvoJuceAudioPlayer();
    ~QvoJuceAudioPlayer() override;

    /** Prepares the transport and the meters for the audio settings. */
    void prepareToPlay (double sampleRate, int blockSize);

    /** Mixes the playing file into the block (audio thread). */
    void addToBuffer (juce::AudioBuffer<float>& block);

    /** Loads a local file at its beginning; false when it is the file already loaded or
        no registered format reads it (the previous file then stays as it was). */
    bool loadFile (const juce::URL& file);

    /** Makes the item current and loads it; nothing when the index is not in the list. */
    void selectItem (int index);
    /** The item before the current one, when there is one. */
    void previousItem();
    /** The item after the current one, when there is one (no wrap-around). */
    void nextItem();

    /** 0 stop and rewind (when playing), 1 play (when stopped), 2 pause (when playing);
        nothing without a loaded file. */
    void setTransport (int command);

    /** Moves the transport to this time of the loaded file; nothing without one. */
    void seekTo (double seconds);

    /** The message shown for a file that this system refuses by its kind (M4A, for which
        there is no reader here; FLAC or Ogg Vorbis when the library that reads them
        cannot be opened), or an empty text. */
    static juce::String unsupportedFormatMessage (const juce::URL& file);

    /** Why a local file is not opened at all: empty for a regular file, else the reason
        ("is not a regular file", "does not exist", ...). A FIFO would block its opener, a
        device never end. There is no size cap: the file is streamed, never held whole. */
    static juce::String fileRefusal (const juce::URL& file);

    /** True once for each loaded file that turned out to decode to garbage (it plays as
        silence from there on), so that the user is told once; message thread. */
    bool takeGarbageNotice() noexcept;
    /** True while there is such a notice that nobody has taken yet. */
    bool hasGarbageNotice() const noexcept { return garbageSeen.load() && ! garbageNoticeTaken.load(); }

    /** True while a file is loaded; callable from any thread. */
    bool hasLoadedFile() const noexcept { return fileLoaded.load (std::memory_order_relaxed); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    //==============================================================================
    /** The loaded file; empty while nothing is loaded. */
    juce::URL currentUrl;
    /** Linear gain of the file in the mix, 0..1. */
    std::atomic<float> volume { 0.5f };
    /** Start playing whenever a file is loaded (global setting "AudioPlayer_AutoPlay"). */
    std::atomic<bool> autoPlay { true };
    /** Play state, read position, read-ahead and resampling of the file to the output
        rate. */
    PlayerTransport transport;
    /** (levelLeft + levelRight) / 2, for the display refresh. */
    std::atomic<float> averageLevel { 0.0f };
    /** Channel solo switches; never stored, so every start begins with both off. */
    std::atomic<bool> soloLeft { false }, soloRight { false };
    /** The files to play, in the order given; message thread only. */
    juce::Array<juce::URL> playlist;
    /** Index into playlist of the loaded item; message thread only. */
    int currentIndex = 0;
    /** Sample rate of the loaded file; 0 while nothing is loaded. */
    std::atomic<double> fileSampleRate { 0.0 };

    juce::AudioFormatManager formatManager;
    /** The strip of the loaded file's loudness under the song list; a click on it seeks. */
    std::unique_ptr<QvoLoudnessMapVewer> loudnessMap;
    /** Held for the whole of loadFile; the audio thread only try-locks it. */
    juce::CriticalSection fileLock;

    /** Meter values 0..1, written by the audio thread. */
    std::atomic<float> levelLeft { 0.0f }, levelRight { 0.0f };

    /** Scope geometry in pixels of scopeImage, set by resized. */
    float needleLeftX = 0.0f, needleRightX = 0.0f, needlePivotY = 0.0f;
    float traceLength = 0.0f, traceCentreY = 0.0f, needleLength = 0.0f;

    /** Index of the last written ring element, and whether the rings wrapped since the
        traces were last drawn. */
    std::atomic<int> ringPosition { 0 };
    std::atomic<bool> ringWrapped { false };

    /** The latest raw sample of each channel at ring position i (0 beyond the rings). */
    float ringSample (int channel, int index) const noexcept;
    /** The number of ring elements in use: int(traceLength + 1), within the capacity. */
    int ringSize() const noexcept { return ringLength.load (std::memory_order_relaxed); }

    /** The most ring elements the scope can use (a component up to 16384 pixels wide). */
    static constexpr int ringCapacity = 4097;

    /** The largest sample of a file that reaches the output. Real material may go past
        full scale and is played as it is (the volume brings it down); a file that decodes
        beyond the transport's garbage level plays as silence, so this bound only holds
        the resampler's overshoot near that level. Anything that is not a finite number
        is silence. */
    static constexpr float maxFileSample = PlayerTransport::garbageLevel;

    /** Samples the player reads ahead of the audio thread. */
    static constexpr int readAheadSamples = PlayerTransport::chunkFrames * PlayerTransport::numChunks;

private:
    void handleAsyncUpdate();
    void handleEndOfFile();
    void mixBlock (juce::AudioBuffer<float>& block, int startSample, int numSamples);
    void drawScopeFrame();
    void runOnMessageThread (std::function<void()> call);
    void moveTo (double seconds);

    /** Carries the end of a file, and a file found to decode to garbage, from the audio
        thread to the message thread. */
    struct EndOfFileHandOver : RealtimeAsyncUpdater
    {
        explicit EndOfFileHandOver (QvoJuceAudioPlayer& p) : owner (p) {}
        void handleAsyncUpdate() override { owner.handleAsyncUpdate(); }
        QvoJuceAudioPlayer& owner;
    };
    EndOfFileHandOver endOfFileHandOver { *this };

    juce::AudioBuffer<float> workBuffer;
    PlayerPeakFollower peakLeft, peakRight;

    juce::Image scopeImage;
    std::array<std::atomic<float>, ringCapacity> ringLeft {}, ringRight {};
    std::atomic<int> ringLength { 0 };
    /** int(traceLength): where ringPosition wraps to 0. */
    std::atomic<int> ringWrapAt { 0 };

    std::atomic<bool> fileLoaded { false };
    std::atomic<bool> endOfFilePending { false };
    /** Raised once the loaded file was seen to decode to garbage; cleared by a load. */
    std::atomic<bool> garbageSeen { false };
    /** The user was told about the loaded file's garbage. */
    std::atomic<bool> garbageNoticeTaken { false };
    std::atomic<double> outputSampleRate { 0.0 };

    /** Keeps the player's weak-reference master alive from construction, so that calls
        carried over from other threads can check that the player still exists. */
    juce::Component::SafePointer<QvoJuceAudioPlayer> self;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvoJuceAudioPlayer)
};
