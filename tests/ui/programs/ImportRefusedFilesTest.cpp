// Every import reads a file the user chose: a FIFO there would block the message thread
// in its open, a device would be read without end, a huge file whole into memory. Each
// is refused before it is read, and the dialog says why.

#include "ProgramsEditorFixture.h"

#include "core/files/UserFiles.h"
#include "processor/QvoMidiMapManager.h"
#include "services/QvoJuceAudioPlayer.h"
#include "support/FifoWatchdog.h"
#include "ui/editor/CommandFiles.h"
#include "ui/editor/MediaFileCommands.h"
#include "ui/editor/ProgramFileCommands.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace ProgramsFixture;

namespace
{
using Import = std::function<CommandOutcome (PluginProjectAudioProcessor&, const juce::File&)>;

struct ImportCase
{
    const char* name;
    const char* fileName;
    Import run;
    bool streamed;   // read bit by bit as it plays, so any size is fine
};

const ImportCase imports[] = {
    { "MIDI map", "chosen.midimap",
      [] (PluginProjectAudioProcessor& p, const juce::File& f) { return MediaFileCommands::importMidiMap (*p.midiMapManager, f); }, false },
    { "program", "chosen.xml",
      [] (PluginProjectAudioProcessor& p, const juce::File& f) { return ProgramFileCommands::importProgram (*p.programManager, f); }, false },
    { "bank", "chosen.programs",
      [] (PluginProjectAudioProcessor& p, const juce::File& f) { return ProgramFileCommands::importBank (*p.programManager, f); }, false },
    { "first-generation program", "chosen.ZW6Prg",
      [] (PluginProjectAudioProcessor& p, const juce::File& f) { return ProgramFileCommands::importV1Program (*p.programManager, f); }, false },
    { "first-generation bank", "chosen.ZW6Bank",
      [] (PluginProjectAudioProcessor& p, const juce::File& f) { return ProgramFileCommands::importV1Bank (*p.programManager, f); }, false },
    { "audio file", "chosen.wav",
      [] (PluginProjectAudioProcessor& p, const juce::File& f) { return MediaFileCommands::loadAudioFiles (*p.audioPlayer, { f }); }, true },
};

enum class Kind { fifo, device, oversized };
} // namespace

TEST (ImportSpecialFiles, AFifoADeviceAndAnOversizedFileAreRefusedWithTheReason)
{
    for (const auto& import : imports)
    {
        for (const auto kind : { Kind::fifo, Kind::device, Kind::oversized })
        {
            if (kind == Kind::oversized && import.streamed)
                continue;

            SCOPED_TRACE (juce::String (import.name) + " from a " + (kind == Kind::fifo ? "FIFO" : kind == Kind::device ? "device" : "huge file"));
            FreshSettings fresh;
            PluginProjectAudioProcessor processor;
            const auto chosen = fresh.files.getChildFile (import.fileName);
            const auto programsBefore = processor.programManager->getNumPrograms();

            juce::String expectedReason;
            switch (kind)
            {
                case Kind::fifo:
                    ASSERT_EQ (mkfifo (chosen.getFullPathName().toRawUTF8(), 0600), 0);
                    expectedReason = UserFiles::describe (UserFiles::Outcome::notRegular);
                    break;
                case Kind::device:
                    // Read as empty at once, so that the code as it was fails here instead
                    // of filling the memory as /dev/zero would.
                    ASSERT_TRUE (juce::File ("/dev/null").createSymbolicLink (chosen, true));
                    expectedReason = UserFiles::describe (UserFiles::Outcome::notRegular);
                    break;
                case Kind::oversized:
                    // A sparse file one byte above the cap: no disk space, the full size.
                    ASSERT_TRUE (chosen.create());
                    ASSERT_EQ (::truncate (chosen.getFullPathName().toRawUTF8(), (off_t) CommandFiles::maxReadBytes + 1), 0);
                    expectedReason = UserFiles::describe (UserFiles::Outcome::tooLarge);
                    break;
            }

            CommandOutcome outcome;
            EXPECT_TRUE (endsWithoutAWriter (chosen, [&] { outcome = import.run (processor, chosen); }))
                << "the import blocked opening the FIFO";

            EXPECT_EQ (outcome.dialogType, QvoDialogWindow::error);
            EXPECT_EQ (outcome.title, juce::String ("FILE ERROR"));
            EXPECT_EQ (outcome.text, "The file you've selected (" + juce::String (import.fileName) + ") " + expectedReason
                                         + " and was not read.");
            EXPECT_FALSE (outcome.bankReplaced);
            EXPECT_TRUE (outcome.importedProgramName.isEmpty());
            EXPECT_EQ (processor.programManager->getNumPrograms(), programsBefore);
            EXPECT_FALSE (processor.audioPlayer->hasLoadedFile());
        }
    }
}

TEST (ImportSpecialFiles, AFileJustWithinTheCapIsStillRead)
{
    // The cap refuses only what is above it: a program document padded to the cap
    // exactly imports as before.
    FreshSettings fresh;
    PluginProjectAudioProcessor processor;
    auto& bank = *processor.programManager;
    const auto chosen = fresh.files.getChildFile ("padded.xml");
    const auto document = bank.exportProgramXml (1);
    juce::MemoryBlock bytes (document.toRawUTF8(), document.getNumBytesAsUTF8());
    bytes.setSize ((size_t) CommandFiles::maxReadBytes, true);   // zero bytes end the text
    ASSERT_TRUE (chosen.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto outcome = ProgramFileCommands::importProgram (bank, chosen);
    EXPECT_EQ (outcome.title, juce::String ("PROGRAM IMPORTED SUCCESSFULLY"));
    EXPECT_EQ (outcome.importedProgramName, bank.getPrograms()[1].name);
}
