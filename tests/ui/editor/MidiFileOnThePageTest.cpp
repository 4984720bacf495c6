// A large MIDI file loaded and played on the MIDI page: the player and the page's overview
// keep a small multiple of the file's bytes, and the overview shows the file's notes.

#include "tests/ui/editor/EditorTestSupport.h"

#include "miditools/MidiFilePlayer.h"
#include "miditools/VoiceMonitor.h"
#include "support/HeapInUse.h"
#include "support/MidiFileBytes.h"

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
