// Program and MIDI map files written by other programs: with a UTF-8 byte-order mark, or
// in ISO 8859-1, they are imported as the bank reads its own file.

#include "ProgramsEditorFixture.h"

#include "core/ControlTable.h"
#include "processor/QvoMidiMapManager.h"
#include "ui/editor/MediaFileCommands.h"
#include "ui/editor/ProgramFileCommands.h"

using namespace ProgramsFixture;

namespace
{
    const juce::String cafe (juce::CharPointer_UTF8 ("Caf\xc3\xa9"));

    enum class Encoding { utf8WithByteOrderMark, latin1 };

    /** The text's bytes in the encoding, followed by the zero byte that exports of
        earlier versions end with when `zeroAtEnd`. */
    juce::MemoryBlock encode (const juce::String& text, Encoding encoding, bool zeroAtEnd)
    {
        juce::MemoryBlock bytes;
        if (encoding == Encoding::utf8WithByteOrderMark)
        {
            bytes.append ("\xef\xbb\xbf", 3);
            bytes.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
        }
        else
        {
            for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            {
                const auto c = (char) (juce::uint8) *p;
                bytes.append (&c, 1);
            }
        }
        if (zeroAtEnd)
            bytes.append ("", 1);
        return bytes;
    }
}

TEST (ImportEncodings, ProgramsAndMapsWithAByteOrderMarkOrInLatin1ReadAsTheBankReads)
{
    FreshSettings fresh;
    PluginProjectAudioProcessor processor;
    auto& bank = *processor.programManager;
    auto& map = *processor.midiMapManager;
    auto& volume = *processor.getParameters()[findControlIndex ("sld_Volume")];

    // A program named with a letter outside ASCII, its volume at a value of its own.
    auto program = juce::parseXML (bank.exportProgramXml (3));
    ASSERT_NE (program, nullptr);
    auto* record = program->getChildByName ("Program");
    ASSERT_NE (record, nullptr);
    record->setAttribute ("Name", cafe);
    for (auto* row : record->getChildWithTagNameIterator ("Parameter"))
        if (row->getStringAttribute ("ID") == "sld_Volume")
            row->setAttribute ("Value", 0.25);
    // The framework writes the letter as a character reference; another program writes
    // the letter itself.
    const auto programText = program->toString().replace ("&#233;", juce::String::charToString (0xe9));
    ASSERT_TRUE (programText.contains (cafe));

    // A map whose names carry the same letter, right before the closing tags.
    const juce::String mapText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<MIDIMAP>\r\n"
                                 "  <PARAM ID=\"sld_Volume\" CC=\"21\" Channel=\"4\" Min=\"0\" Max=\"127\" Reversed=\"0\" Latched=\"0\" Locked=\"1\">"
                                 + cafe + "</PARAM>\r\n"
                                 "  <PARAM ID=\"sld_Drive\" CC=\"22\" Channel=\"0\" Min=\"0\" Max=\"127\" Reversed=\"1\" Latched=\"0\" Locked=\"0\">"
                                 + cafe + "</PARAM>\r\n</MIDIMAP>\r\n";

    struct Case
    {
        const char* what;
        Encoding encoding;
        bool zeroAtEnd;
    };
    const Case cases[] {
        { "UTF-8 with a byte-order mark", Encoding::utf8WithByteOrderMark, false },
        { "UTF-8 with a byte-order mark, ending with a zero byte", Encoding::utf8WithByteOrderMark, true },
        { "ISO 8859-1", Encoding::latin1, false },
        { "ISO 8859-1, ending with a zero byte", Encoding::latin1, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        volume.setValueNotifyingHost (0.75f);
        const auto programFile = fresh.files.getChildFile ("program.xml");
        const auto programBytes = encode (programText, c.encoding, c.zeroAtEnd);
        ASSERT_TRUE (programFile.replaceWithData (programBytes.getData(), programBytes.getSize()));

        const auto imported = ProgramFileCommands::importProgram (bank, programFile);
        EXPECT_EQ (imported.title, "PROGRAM IMPORTED SUCCESSFULLY") << imported.text;
        EXPECT_EQ (imported.importedProgramName, cafe);
        EXPECT_TRUE (imported.text.contains ("<" + cafe + ">")) << imported.text;
        EXPECT_NEAR (volume.getValue(), 0.25f, 1.0e-6f);

        map.resetToDefaults();
        const auto mapFile = fresh.files.getChildFile ("map.xml");
        const auto mapBytes = encode (mapText, c.encoding, c.zeroAtEnd);
        ASSERT_TRUE (mapFile.replaceWithData (mapBytes.getData(), mapBytes.getSize()));

        const auto mapImport = MediaFileCommands::importMidiMap (map, mapFile);
        EXPECT_FALSE (mapImport.showsDialog()) << mapImport.title << ": " << mapImport.text;
        const auto volumeEntry = map.getEntry (map.findEntryIndex ("sld_Volume"));
        const auto driveEntry = map.getEntry (map.findEntryIndex ("sld_Drive"));
        ASSERT_TRUE (volumeEntry.has_value() && driveEntry.has_value());
        EXPECT_EQ (volumeEntry->cc, 21);
        EXPECT_EQ (volumeEntry->channel, 4);
        EXPECT_TRUE (volumeEntry->locked);
        EXPECT_EQ (driveEntry->cc, 22);
        EXPECT_TRUE (driveEntry->reversed);
    }
}
