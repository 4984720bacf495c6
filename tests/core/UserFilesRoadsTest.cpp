// Roads by which a user's file used to be read around the checks of core/files: each now
// goes through UserFiles and stops on a FIFO (which would block the reading thread in its
// open) or a file above the cap, where it used to hang or read it whole.

#include "tests/ui/editor/EditorTestSupport.h"

#include "core/files/UserFiles.h"
#include "miditools/player/MidiFilePlayer.h"
#include "miditools/monitors/VoiceMonitor.h"
#include "processor/QvoMidiMapManager.h"
#include "services/QvoLoudnessMapVewer.h"
#include "support/FifoWatchdog.h"
#include "support/WaitFor.h"

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
juce::File freshFolder (const char* name)
{
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile (name, {}, false);
    folder.createDirectory();
    return folder;
}

/** A file whose first bytes are the text, stretched (sparse, no disk space) to one byte
    above the cap with zero bytes, which a reader of text takes as its end. */
void writeOversized (const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE (file.replaceWithText (text));
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) (UserFiles::maxFileBytes + 1)), 0);
}

/** Opens the FIFO for writing now and then, once a generous while has passed without
    `done`, so that a reader blocked in its open on this thread's message loop gets an
    empty read and the test fails instead of hanging. */
struct FifoUnblocker
{
    explicit FifoUnblocker (const juce::File& f)
        : fifo (f),
          guard ([this]
                 {
                     waitFor ([this] { return done.load(); }, std::chrono::seconds (20));
                     while (! done)
                     {
                         const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                         if (fd >= 0)
                         {
                             unblocked = true;
                             ::close (fd);
                         }
                         std::this_thread::sleep_for (std::chrono::milliseconds (100));
                     }
                 })
    {
    }

    bool finish()
    {
        done = true;
        guard.join();
        return ! unblocked;
    }

    const juce::File fifo;
    std::atomic<bool> done { false }, unblocked { false };
    std::thread guard;
};
} // namespace

TEST (UserFilesRoads, AMidiMapFromALocalUrlIsReadOnlyWhenRegularAndWithinTheCap)
{
    EditorTest::FreshProcessor fresh;
    const auto folder = freshFolder ("zw6-map-url");
    QvoMidiMapManager map (folder.getFullPathName() + "/", fresh.processor->getParameters());

    // A regular map document loads, as it always did.
    const auto good = folder.getChildFile ("good.midimap");
    ASSERT_TRUE (good.replaceWithText (map.createXml()));
    EXPECT_TRUE (map.loadFromUrl (juce::URL (good)));

    // The same document followed by zero bytes up to one byte above the cap: refused,
    // not read whole into memory.
    const auto huge = folder.getChildFile ("huge.midimap");
    writeOversized (huge, map.createXml());
    EXPECT_FALSE (map.loadFromUrl (juce::URL (huge)));

    // A FIFO: refused at once, not waited on for a writer.
    const auto fifo = folder.getChildFile ("fifo.midimap");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    bool loaded = true;
    EXPECT_TRUE (endsWithoutAWriter (fifo, [&] { loaded = map.loadFromUrl (juce::URL (fifo)); }));
    EXPECT_FALSE (loaded);

    folder.deleteRecursively();
}

TEST (UserFilesRoads, TheLoudnessMapDoesNotWaitOnAFifo)
{
    const auto folder = freshFolder ("zw6-map-fifo");
    const auto fifo = folder.getChildFile ("song.wav");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    {
        QvoLoudnessMapVewer map (8, juce::Colours::pink, juce::Colours::orange);
        map.loadFile (fifo);

        // The analysis ends by itself, with nothing measured.
        EXPECT_TRUE (endsWithoutAWriter (fifo, [&] { while (map.isAnalysing()) juce::Thread::sleep (2); }));
        EXPECT_EQ (map.getNumAnalyses(), 0);
        EXPECT_EQ (map.getLengthSeconds(), 0.0);
    }

    folder.deleteRecursively();
}

TEST (UserFilesRoads, PlayingTheLoadedMidiFileDoesNotWaitOnAFifoAtItsPath)
{
    // The player keeps only its tracks; by the time the file plays, a FIFO may stand at
    // its path. Nothing opens the path again: the overview is drawn from the tracks.
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    track.addEvent (juce::MidiMessage::noteOff (1, 60), 960);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);
    juce::MemoryOutputStream bytes;
    ASSERT_TRUE (midi.writeTo (bytes));

    EditorTest::FreshProcessor fresh;
    auto& p = *fresh.processor;
    auto& editor = fresh.openEditor();
    const auto folder = freshFolder ("zw6-midi-road");
    const auto tune = folder.getChildFile ("tune.mid");
    ASSERT_TRUE (tune.replaceWithData (bytes.getData(), bytes.getDataSize()));
    ASSERT_TRUE (p.midiFilePlayer->loadFile (tune.getFullPathName()));

    ASSERT_TRUE (tune.deleteFile());
    ASSERT_EQ (mkfifo (tune.getFullPathName().toRawUTF8(), 0600), 0);

    FifoUnblocker unblocker (tune);
    editor.actionListenerCallback ("PlayExternalMidifile");
    EXPECT_TRUE (unblocker.finish()) << "the message thread waited in the FIFO's open";

    // The tracks the player loaded still play, and the overview shows their note.
    EXPECT_TRUE (p.midiFilePlayer->isPlaying());
    auto* monitor = EditorTest::voiceMonitorOf (p, editor);
    ASSERT_NE (monitor, nullptr);
    EXPECT_TRUE (monitor->isShowingSequence());
    const auto& shown = p.voiceMonitorShown.sequence;
    ASSERT_EQ (shown.notes.size(), 1u);
    EXPECT_EQ (shown.notes[0].key, 60);
    EXPECT_EQ (shown.notes[0].end, 960.0);

    p.midiFilePlayer->setPlaying (false);
    folder.deleteRecursively();
}
