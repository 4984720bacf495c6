#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

/** The strip under the audio player's song list: the loudness of the whole loaded file as
    a row of bars (upper half the left channel, lower half the right), a cursor at the play
    position, the played part greyed. A click asks the player to seek there.

    The file's digest and its bars are computed on the map's own thread, never on the
    caller's: loadFile only stops the previous analysis and hands the file over. Bars are
    kept for the life of the program, keyed by the MD5 digest of the file's bytes, so a file
    loaded again is drawn without reading its audio. */
class QvoLoudnessMapVewer : public juce::Component,
                            private juce::Thread,
                            private juce::AsyncUpdater
{
public:
    struct LoudnessMapCacheEntry
    {
        juce::String key;
        std::vector<std::pair<float, float>> points;
        double lengthSeconds = 0.0;
    };

    QvoLoudnessMapVewer (int pointWidth, juce::Colour upperColour, juce::Colour lowerColour);
    ~QvoLoudnessMapVewer() override;

    /** Shows a newly loaded file: from the cache when its contents were analysed before,
        otherwise analysed on the map's thread. A file that no format reads leaves the map
        as it was. Message thread. */
    void loadFile (const juce::File& file);

    /** Seek requests from clicks, in seconds; the player sets it to its seekTo. */
    std::function<void (double)> onSeek;

    /** Set by a click, cleared after a seek, a load from the cache and the end of an
        analysis; the busy icon turns while it is set or an analysis runs. */
    std::atomic<bool> busy { false };

    /** The play position in seconds, set by the player before it repaints the map. */
    std::atomic<double> positionSeconds { 0.0 };

    double getLengthSeconds() const noexcept { return lengthSeconds.load(); }
    int getNumPoints() const noexcept { return numPoints; }
    bool isAnalysing() const noexcept { return analysing.load(); }

    /** Waits (message thread) until no analysis runs, at most the given time. */
    bool waitUntilIdle (int timeoutMs);

    /** Copies of what is shown and what is kept, for the player and the tests. */
    LoudnessMapCacheEntry getCurrentEntry() const;
    int getCacheSize() const;
    juce::Image getMapImage() const;

    /** How many files were analysed (read for their audio) since construction. */
    int getNumAnalyses() const noexcept { return analyses.load(); }

    /** The 32 lower-case hex digits of the MD5 of a file's bytes (zeros when unreadable). */
    static juce::String digestOf (const juce::File& file, const std::function<bool()>& shouldStop = {});

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    void run() override;
    void handleAsyncUpdate() override;
    void stopAnalysis();
    void clearMap();
    void drawPoint (float a, float b);

    juce::AudioFormatManager formatManager;
    juce::CriticalSection lock;
    juce::Image mapImage;
    juce::File pendingFile;
    std::atomic<bool> running { false }, analysing { false };
    std::atomic<double> lengthSeconds { 0.0 };
    std::atomic<int> analyses { 0 };
    const int pointWidth;
    int numPoints = 1;
    int cursorX = 0;
    const juce::Colour upperColour, lowerColour, cursorColour;
    juce::Path busyIcon;
    std::vector<LoudnessMapCacheEntry> cache;
    LoudnessMapCacheEntry current;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvoLoudnessMapVewer)
};
