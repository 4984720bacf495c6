// Imports read a document the user chose. One with a document type declaration made the
// framework's parser recurse without end (a crash of the whole program); it is refused
// before it is parsed, with "FILE ERROR", and changes nothing. Each import runs in a
// process of its own: a crash fails the test.

#include "ProgramsEditorFixture.h"

#include "processor/QvoMidiMapManager.h"
#include "support/HostileXml.h"
#include "ui/editor/MediaFileCommands.h"
#include "ui/editor/ProgramFileCommands.h"

#include <iostream>

using namespace ProgramsFixture;

namespace
{
using Import = std::function<CommandOutcome (PluginProjectAudioProcessor&, const juce::File&)>;

// One import under test: a name for the failure messages, the file name the chosen document is
// written under, the opening of a document of that kind, and the command that imports the file.
struct ImportCase
{
    const char* name;
    const char* fileName;
    // Left unclosed; it is handed to HostileXml::documentTypeForms, which builds each declared
    // document around it.
    const char* openRoot;
    Import run;
};

const ImportCase imports[] = {
    { "MIDI map", "chosen.midimap", "<MIDIMAP><PARAM ID=\"sld_Volume\" CC=\"7\" Channel=\"1\"/>",
      [] (PluginProjectAudioProcessor& p, const juce::File& f) { return MediaFileCommands::importMidiMap (*p.midiMapManager, f); } },
    { "program", "chosen.xml", "<ZW6II><Program ID=\"0\" Name=\"Hostile\"><Parameter ID=\"sld_Volume\" Value=\"0.9\"/>",
      [] (PluginProjectAudioProcessor& p, const juce::File& f) { return ProgramFileCommands::importProgram (*p.programManager, f); } },
    { "bank", "chosen.programs", "<ZW6II><Program ID=\"0\" Name=\"Hostile\"/>",
      [] (PluginProjectAudioProcessor& p, const juce::File& f) { return ProgramFileCommands::importBank (*p.programManager, f); } },
};
} // namespace

// Every form of every import runs in a child process. The child exits with its count of failed
// checks, so an exit code of 0 means all checks passed, and a crash fails the expectation.
TEST (DocumentTypeImport, ADocumentWithOneIsRefusedAndChangesNothing)
{
    // The "threadsafe" death-test style runs the child by re-executing the test binary instead of
    // forking the parent as it stands.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    for (const auto& import : imports)
    {
        for (const auto& form : HostileXml::documentTypeForms (import.openRoot))
        {
            // The child makes its own fresh settings and processor, and notes the bank, the map
            // and a parameter value before the import so it can compare them afterwards.
            EXPECT_EXIT (
                {
                    FreshSettings fresh;
                    PluginProjectAudioProcessor processor;
                    const auto chosen = fresh.files.getChildFile (import.fileName);
                    chosen.replaceWithText (form.text);

                    const auto bankBefore = processor.programManager->createBankXmlText();
                    const auto mapBefore = processor.midiMapManager->createXml();
                    const auto volumeBefore = processor.getParameters()[findControlIndex ("sld_Volume")]->getValue();

                    const auto outcome = import.run (processor, chosen);

                    int wrong = 0;
                    const auto expect = [&wrong] (bool ok, const juce::String& what)
                    {
                        // Assertions made inside the child would not reach the parent's result, so
                        // each failure is written to stderr and counted instead.
                        if (! ok)
                        {
                            std::cerr << what << "\n";
                            ++wrong;
                        }
                    };
                    expect (outcome.dialogType == QvoDialogWindow::error, "no error dialog");
                    expect (outcome.title == "FILE ERROR", "title: " + outcome.title);
                    expect (! outcome.bankReplaced && outcome.importedProgramName.isEmpty(), "imported");
                    expect (processor.programManager->createBankXmlText() == bankBefore, "the bank changed");
                    expect (processor.midiMapManager->createXml() == mapBefore, "the map changed");
                    expect (processor.getParameters()[findControlIndex ("sld_Volume")]->getValue() == volumeBefore, "a value changed");
                    std::_Exit (wrong);
                },
                testing::ExitedWithCode (0), "")
                << import.name << " with " << form.what;
        }
    }

    // Where the document is read by the import itself, the dialog says why.
    FreshSettings fresh;
    // In the parent, a document whose only problem is a plain declaration shows how the refusal
    // names the file in its text.
    PluginProjectAudioProcessor processor;
    const auto chosen = fresh.files.getChildFile ("declared.xml");
    ASSERT_TRUE (chosen.replaceWithText ("<!DOCTYPE ZW6II><ZW6II><Program Name=\"Declared\"/></ZW6II>"));
    const auto outcome = ProgramFileCommands::importProgram (*processor.programManager, chosen);
    EXPECT_EQ (outcome.text, juce::String ("The file you've selected (declared.xml) has a document type declaration and was not read."));
}
