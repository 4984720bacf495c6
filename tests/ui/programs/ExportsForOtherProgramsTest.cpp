// Exports are for other programs: each file the editor's export commands write is read
// back by a strict parser of its format, as another XML tool or a browser meets it; and
// files that earlier versions exported (their text followed by a zero byte) still import.

#include "ProgramsEditorFixture.h"

#include "processor/QvoMidiMapManager.h"
#include "support/MessagePump.h"
#include "support/StrictXml.h"
#include "ui/ProgramsPage.h"
#include "ui/editor/ManualExport.h"

#include <functional>

using namespace ProgramsFixture;

namespace
{
    juce::MemoryBlock bytesOf (const juce::File& f)
    {
        juce::MemoryBlock bytes;
        f.loadFileAsData (bytes);
        return bytes;
    }

    /** Why a strict XML parser (expat) refuses the bytes as a whole document; empty when
        it reads them. */
    std::string xmlRefusal (const juce::MemoryBlock& bytes)
    {
        return strictXmlRefusal (bytes.getData(), bytes.getSize());
    }

    /** Why an HTML reader would stumble over the bytes: a zero byte is a parse error
        there (and ends the text for readers in C); empty when there is none and the
        document ends where HTML ends. */
    std::string htmlRefusal (const juce::MemoryBlock& bytes)
    {
        const std::string text (static_cast<const char*> (bytes.getData()), bytes.getSize());
        if (const auto zero = text.find ('\0'); zero != std::string::npos)
            return "a zero byte at offset " + std::to_string (zero) + " of " + std::to_string (text.size());
        if (text.size() < 9 || text.compare (text.size() - 9, 9, "\n</html>\n") != 0)
            return "the document does not end with its closing html tag";
        return {};
    }
}

TEST (ExportsForOtherPrograms, EveryExportIsAWellFormedDocumentOfItsFormat)
{
    EditorOnScreen s;
    auto& editor = *s.editor;
    s.table().getTableListBox().selectRow (2);
    ASSERT_EQ (editor.getSelectedProgramRow(), 2);

    const auto keepLauncher = ManualExport::openInBrowser;
    ManualExport::openInBrowser = [] (const juce::URL&) {};

    struct Case
    {
        const char* name;
        std::function<void()> command;
        const char* fileName;
        std::function<std::string (const juce::MemoryBlock&)> refusal;
    };
    const Case cases[] {
        { "program", [&] { editor.getProgramsPage().handleMenu (ProgramMenuItem::exportProgram); }, "program.xml", xmlRefusal },
        { "bank", [&] { editor.getProgramsPage().handleMenu (ProgramMenuItem::exportBank); }, "bank.xml", xmlRefusal },
        { "MIDI map", [&] { editor.handleControlEvent ("ZW62", "btn_MidiMap_Export", 1.0); }, "map.xml", xmlRefusal },
        { "manual", [&] { editor.handleControlEvent ("ZW62", "cmb_Help_export", 1.0); }, "manual.htm", htmlRefusal },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto target = s.files.getChildFile (c.fileName);
        c.command();
        ASSERT_NE (editor.getOpenFileChooser(), nullptr);
        ASSERT_TRUE (s.chooseFile (target));
        ASSERT_TRUE (MessagePump::until ([&] { return target.existsAsFile() && editor.getOpenFileChooser() == nullptr; }));
        EXPECT_FALSE (s.dialog().isVisible()) << s.dialog().getText();

        const auto bytes = bytesOf (target);
        ASSERT_GT (bytes.getSize(), 100u);
        EXPECT_EQ (c.refusal (bytes), "");
    }

    ManualExport::openInBrowser = keepLauncher;
}

TEST (ExportsForOtherPrograms, FilesExportedWithATrailingZeroByteStillImport)
{
    EditorOnScreen s;
    auto& editor = *s.editor;
    auto& map = *s.processor.midiMapManager;

    /** The text as earlier versions exported it: its UTF-8 bytes and one zero byte. */
    const auto writeWithZero = [&] (const char* name, const juce::String& text)
    {
        juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
        bytes.append ("", 1);
        const auto file = s.files.getChildFile (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    };

    const auto programName = s.bank().getPrograms()[3].name;
    const auto program = writeWithZero ("program.xml", s.bank().exportProgramXml (3));
    const auto bank = writeWithZero ("bank.xml", s.bank().createBankXmlText());
    auto mapWithChange = juce::parseXML (map.createXml());
    ASSERT_NE (mapWithChange, nullptr);
    auto* firstEntry = mapWithChange->getFirstChildElement();
    ASSERT_NE (firstEntry, nullptr);
    const auto firstId = firstEntry->getStringAttribute ("ID");
    firstEntry->setAttribute ("CC", 93);
    const auto mapFile = writeWithZero ("map.xml", mapWithChange->toString());

    // A program: named in the selector, with the success message.
    editor.getProgramsPage().handleMenu (ProgramMenuItem::importProgram);
    ASSERT_TRUE (s.chooseFile (program));
    ASSERT_TRUE (MessagePump::until ([&] { return s.dialog().isVisible(); }));
    EXPECT_EQ (s.dialog().getTitle(), "PROGRAM IMPORTED SUCCESSFULLY");
    EXPECT_TRUE (s.dialog().getText().contains ("<" + programName + ">"));

    // A bank: imported after the question.
    s.bank().setProgramAttribute (0, "Name", "Changed before the import");
    editor.getProgramsPage().handleMenu (ProgramMenuItem::importBank);
    s.answerDialog (true);
    ASSERT_TRUE (s.chooseFile (bank));
    ASSERT_TRUE (MessagePump::until ([&] { return s.dialog().getTitle() == "BANK IMPORTED!"; })) << s.dialog().getText();
    EXPECT_NE (s.bank().getPrograms()[0].name, "Changed before the import");

    // A map: its entry takes the file's controller.
    const int index = map.findEntryIndex (firstId);
    ASSERT_GE (index, 0);
    ASSERT_NE (map.getEntry (index)->cc, 93);
    editor.handleControlEvent ("ZW62", "btn_MidiMap_Import", 1.0);
    ASSERT_TRUE (s.chooseFile (mapFile));
    EXPECT_TRUE (MessagePump::until ([&] { return map.getEntry (index)->cc == 93; }));
}
