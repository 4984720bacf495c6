// A large MIDI file loaded and played on the MIDI page: the player and the page's overview
// keep a small multiple of the file's bytes, and the overview shows the file's notes, the
// notes the player plays, whatever became of the file on disk since it was loaded.

#include "tests/ui/editor/EditorTestSupport.h"

#include "miditools/player/MidiFilePlayer.h"
#include "miditools/monitors/VoiceMonitor.h"
#include "support/HeapInUse.h"
#include "support/MidiFileBytes.h"

#include <functional>

namespace
{
/** One track of the keys struck one after another, each held 100 ticks. */
MidiFileBytes::Bytes keysFile (std::initializer_list<int> keys)
{
    MidiFileBytes::Bytes body;
    for (const int key : keys)
        body.insert (body.end(), { 0x00, 0x90, (juce::uint8) key, 100, 100, 0x80, (juce::uint8) key, 0 });
    MidiFileBytes::endOfTrack (body);
    return MidiFileBytes::file (0, 480, { body });
}
} // namespace

TEST (MidiFileOnThePage, AFileOfOneKeyStruckAgainAndAgainIsPlayedAndShownInASmallMultipleOfItsSize)
{
    // 200,000 note-ons of one key, one tick apart, no note-off (600 KB): each note ends
    // where the next begins. The framework's reader held every event in a heap block of
    // its own, for the player and again for the overview, and took seconds for each.
    const int count = 200000;
    const auto bytes = MidiFileBytes::repeatedNoteOns (count);

    EditorTest::FreshProcessor fresh;
    auto& p = *fresh.processor;
    auto& editor = fresh.openEditor();
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("struck.mid");
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));

    const auto before = heapBytesInUse();
    ASSERT_TRUE (p.midiFilePlayer->loadFile (file.getFullPathName()));
    editor.actionListenerCallback ("PlayExternalMidifile");
    const auto kept = heapBytesInUse() - before;

    EXPECT_TRUE (p.midiFilePlayer->isPlaying());
    auto* monitor = EditorTest::voiceMonitorOf (p, editor);
    ASSERT_NE (monitor, nullptr);
    EXPECT_TRUE (monitor->isShowingSequence());

    const auto& shown = p.voiceMonitorShown.sequence;
    ASSERT_EQ (shown.notes.size(), (size_t) count);
    for (const size_t n : { (size_t) 0, (size_t) 1, (size_t) count / 2, (size_t) count - 2 })
    {
        EXPECT_EQ (shown.notes[n].start, (double) n);
        EXPECT_TRUE (shown.notes[n].hasEnd);
        EXPECT_EQ (shown.notes[n].end, (double) (n + 1));
    }
    EXPECT_FALSE (shown.notes.back().hasEnd);
    EXPECT_EQ (shown.last, (double) (count - 1));

    EXPECT_LE (kept, 22 * (std::ptrdiff_t) bytes.size()) << "bytes kept for a file of " << bytes.size();

    p.midiFilePlayer->setPlaying (false);
    file.deleteFile();
}

TEST (MidiFileOnThePage, TheOverviewShowsWhatThePlayerLoadedWhateverBecameOfTheFileSince)
{
    // The player has read the file; the page plays it and draws what the player holds. The
    // file on disk may have changed meanwhile: read a second time, the overview showed
    // another file's notes, or nothing, while the player played the loaded ones.
    const auto loaded = keysFile ({ 60, 64, 67 });
    const auto other = keysFile ({ 72, 76 });
    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> change;
    };
    const Case cases[] {
        { "replaced by another MIDI file", [&] (const juce::File& f) { f.replaceWithData (other.data(), other.size()); } },
        { "removed", [] (const juce::File& f) { f.deleteFile(); } },
        { "replaced by text", [] (const juce::File& f) { f.replaceWithText ("no MIDI file"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditorTest::FreshProcessor fresh;
        auto& p = *fresh.processor;
        auto& editor = fresh.openEditor();
        const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("chord.mid");
        ASSERT_TRUE (file.replaceWithData (loaded.data(), loaded.size()));

        ASSERT_TRUE (p.midiFilePlayer->loadFile (file.getFullPathName()));
        c.change (file);
        editor.actionListenerCallback ("PlayExternalMidifile");

        EXPECT_TRUE (p.midiFilePlayer->isPlaying());
        const auto& shown = p.voiceMonitorShown.sequence;
        EXPECT_EQ (shown.notes.size(), 3u);
        for (size_t n = 0; n < std::min (shown.notes.size(), (size_t) 3); ++n)
        {
            EXPECT_EQ (shown.notes[n].key, (juce::uint8) (n == 0 ? 60 : n == 1 ? 64 : 67));
            EXPECT_EQ (shown.notes[n].start, 100.0 * (double) n);
            EXPECT_EQ (shown.notes[n].end, 100.0 * (double) (n + 1));
        }
        EXPECT_EQ (shown.last, 300.0);

        p.midiFilePlayer->setPlaying (false);
        file.deleteFile();
    }
}
