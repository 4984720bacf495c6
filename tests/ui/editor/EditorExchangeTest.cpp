// The exchange buttons of the editor against a loopback exchange: a program found in the
// list, picked with the mouse and applied; what downloaded programs, maps and scripts do
// to the organ; and the upload form the program button opens.

#include "miditools/scripts/QvoMidiJSProcessor.h"
#include "processor/ProgramBank.h"
#include "processor/QvoMidiMapManager.h"
#include "services/CloudManager.h"
#include "tests/services/LoopbackHttpServer.h"
#include "tests/ui/editor/EditorOnScreen.h"
#include "ui/editor/MidiMapCells.h"
#include "widgets/QvoDialogWindow.h"
#include "widgets/QvoTableList.h"
#include "widgets/SingleFrameImgButton.h"
#include "widgets/TextFieldWithLabel.h"

#include <gtest/gtest.h>

using namespace EditorTesting;

namespace
{
/** The bank's first program with its volume set to this value, as the exchange holds it. */
juce::String programWithVolume (ProgramBank& bank, double volume)
{
    auto xml = juce::parseXML (bank.exportProgramXml (0));
    auto* program = xml->getChildByName ("Program");
    for (auto* parameter : program->getChildIterator())
        if (parameter->getStringAttribute ("ID") == "sld_Volume")
            parameter->setAttribute ("Value", volume);
    return xml->toString();
}

juce::String encoded (const juce::String& text) { return CloudProtocol::encodeFileData (text); }

CloudManager* managerOf (EditorOnScreen& s) { return dynamic_cast<CloudManager*> (s.editor->getCloudManager()); }

bool pumpUntil (const std::function<bool()>& condition) { return LoopbackHttpServer::pumpUntil (condition); }
}

TEST (EditorExchange, ProgramPickedFromTheListIsApplied)
{
    EditorOnScreen s;
    auto& bank = *s.processor->programManager;
    const auto program = encoded (programWithVolume (bank, 0.3));
    LoopbackHttpServer server ({});
    server.setResponder ([program] (const juce::String& line, const juce::String&)
    {
        if (line.contains ("a=list"))
            return LoopbackHttpServer::Reply { 200, "<FILELIST><FILE ID=\"12\" FileName=\"Quiet Gospel\" UserName=\"Ann\" Date=\"1/2/2025\"/></FILELIST>" };
        if (line.contains ("a=load"))
            return LoopbackHttpServer::Reply { 200, program };
        return LoopbackHttpServer::Reply { 200, "" };
    });
    s.processor->setGlobalSetting ("ServiceHost", server.baseUrl());
    s.setParameter ("sld_Volume", 0.8f);
    const int programCount = s.processor->getNumPrograms();
    const auto bankBefore = bank.getBankFile().loadFileAsString();

    s.event ("btn_Cloud_Program_Download", 1.0);
    auto* manager = managerOf (s);
    ASSERT_NE (manager, nullptr);
    auto& list = manager->getDownloadList();
    ASSERT_TRUE (pumpUntil ([&] { return list.getTable().isVisible(); }));
    s.picture ("exchange_program_list");

    // A row picked with the mouse, the download button, then OK in the dialog.
    auto& box = list.getTable().getTableListBox();
    const auto row = box.getRowPosition (0, true).getCentre();
    const auto rowInEditor = s.editor->getLocalPoint (&box, row).toFloat();
    s.press (rowInEditor);
    s.release (rowInEditor);
    ASSERT_EQ (list.getSelectedFileId(), 12);
    ASSERT_TRUE (list.getDownloadButton().isVisible());
    s.click (list.getDownloadButton());

    auto& dialog = s.editor->getDialog();
    ASSERT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.getTitle(), juce::String ("Download?"));
    s.click (dialog.getOkButton());
    // The download runs beside the message thread; its reply comes back to it.
    ASSERT_TRUE (pumpUntil ([&] { return ! manager->isRequestPending(); }));

    EXPECT_TRUE (server.lastRequestLine().contains ("a=load&did="));
    EXPECT_TRUE (server.lastRequestLine().contains ("&fid=12"));
    EXPECT_NEAR (s.parameter ("sld_Volume"), 0.3f, 1.0e-6f);
    EXPECT_FALSE (manager->isVisible());
    EXPECT_FALSE (dialog.isVisible());
    // The download is held in the working memory only.
    EXPECT_EQ (s.processor->getNumPrograms(), programCount);
    EXPECT_EQ (bank.getBankFile().loadFileAsString(), bankBefore);
}

TEST (EditorExchange, DownloadedDataThatDoesNotParseChangesNothingAndSaysSo)
{
    EditorOnScreen s;
    auto& dialog = s.editor->getDialog();
    auto& map = *s.processor->midiMapManager;
    auto& script = *s.processor->scriptProcessor;
    const auto mapBefore = map.createXml();
    const auto parametersBefore = s.allParameters();

    struct Case { int kind; juce::String data; bool reported; };
    const Case cases[] = {
        { 1, encoded ("<OTHER><Program/></OTHER>"), true },        // not a program document
        { 1, "@@not base64@@", true },
        { 1, "", false },                                            // an empty download
        { 2, encoded ("<html>Not found</html>"), true },
        { 2, "", false },
        { 5, "@@not base64@@", true },
        { 5, "", false },
        { 3, encoded ("<ZW6II/>"), false },                          // another kind: not for programs
    };

    for (const auto& c : cases)
    {
        dialog.hideDialog();
        const int tabsBefore = script.getNumTabs();
        if (c.kind == 1 || c.kind == 3) s.editor->applyDownloadedProgram (c.kind, c.data);
        if (c.kind == 2) s.editor->applyDownloadedMidiMap (c.kind, c.data);
        if (c.kind == 5) s.editor->applyDownloadedScript (c.kind, c.data);

        EXPECT_EQ (dialog.isVisible(), c.reported) << c.kind << " " << c.data;
        if (c.reported)
        {
            EXPECT_EQ (dialog.getTitle(), juce::String ("Cloud"));
            EXPECT_TRUE (dialog.getText().contains ("Nothing has been changed.")) << dialog.getText();
        }
        EXPECT_EQ (s.allParameters(), parametersBefore) << c.kind << " " << c.data;
        EXPECT_EQ (map.createXml(), mapBefore);
        EXPECT_EQ (script.getNumTabs(), tabsBefore);
    }
}

TEST (EditorExchange, DownloadedMapIsMergedClampedAndShown)
{
    EditorOnScreen s;
    auto& map = *s.processor->midiMapManager;
    s.editor->applyDownloadedMidiMap (2, encoded ("<MIDIMAP><PARAM ID=\"sld_Drive\" CC=\"20\" Channel=\"0\" Min=\"0\" Max=\"127\"/>"
                                                  "<PARAM ID=\"sld_Volume\" CC=\"900\" Channel=\"77\"/></MIDIMAP>"));
    EXPECT_FALSE (s.editor->getDialog().isVisible());

    const auto* drive = map.entries[map.findEntryIndex ("sld_Drive")];
    ASSERT_NE (drive, nullptr);
    EXPECT_EQ (drive->cc, 20);
    // Values a download may not set are clamped to what the map can hold.
    const auto* volume = map.entries[map.findEntryIndex ("sld_Volume")];
    EXPECT_LE (volume->cc, 127);
    EXPECT_LE (volume->channel, 16);

    // The table shows the new assignment at once.
    auto* table = s.surface().getTableList ("table_MidiMap");
    ASSERT_NE (table, nullptr);
    const int row = map.findEntryIndex ("sld_Drive");
    EXPECT_EQ (table->getCellText (MidiMapCells::controller, row), juce::String ("20"));
    EXPECT_EQ (table->getCellText (MidiMapCells::parameter, row), drive->name);

    // Kept in the map file at once, not only once the program ends.
    const auto written = juce::parseXML (map.getMapFile());
    ASSERT_NE (written, nullptr) << "the map file was not written";
    const auto* param = written->getChildByAttribute ("ID", "sld_Drive");
    ASSERT_NE (param, nullptr);
    EXPECT_EQ (param->getIntAttribute ("CC"), 20);
}

TEST (EditorExchange, DownloadedScriptOpensWithoutRunning)
{
    EditorOnScreen s;
    auto& script = *s.processor->scriptProcessor;
    const juce::String first = "ZW6.fromCC(7).toCC(11);", second = "ZW6.fromCC(1).toCC(2);";
    const bool enabledBefore = s.processor->scriptProcessorEnabled.load();

    // Into an empty current tab, then into a new tab beside the one that holds text.
    script.newTab (false);
    const int tabs = script.getNumTabs();
    ASSERT_TRUE (script.getCurrentScriptText().isEmpty());
    s.editor->applyDownloadedScript (5, encoded (first));
    EXPECT_EQ (script.getNumTabs(), tabs);
    EXPECT_EQ (script.getCurrentScriptText(), first);

    s.editor->applyDownloadedScript (5, encoded (second));
    EXPECT_EQ (script.getNumTabs(), tabs + 1);
    EXPECT_EQ (script.getCurrentScriptText(), second);

    // Downloaded code is only shown: nothing of it acts on MIDI until the user runs it.
    EXPECT_TRUE (script.getDirectives().empty());
    EXPECT_EQ (s.processor->scriptProcessorEnabled.load(), enabledBefore);
    EXPECT_FALSE (s.editor->getDialog().isVisible());
}

TEST (EditorExchange, ProgramUploadFormRefusesFactoryNames)
{
    EditorOnScreen s;
    LoopbackHttpServer server ({ 200, "" });
    s.processor->setGlobalSetting ("ServiceHost", server.baseUrl());
    auto& bank = *s.processor->programManager;
    const auto factory = bank.getFactoryProgramNames();
    ASSERT_FALSE (factory.isEmpty());

    s.event ("btn_Cloud_Program_Upload", 1.0);
    auto* manager = managerOf (s);
    ASSERT_NE (manager, nullptr);
    ASSERT_TRUE (manager->getUploadForm().isVisible());
    EXPECT_EQ (manager->getUploadForm().getFileNameField().getTextEditor().getText(),
               s.processor->getProgramName (s.processor->getCurrentProgram()));
    EXPECT_TRUE (manager->getUploadForm().getUserNameField().getTextEditor().isEnabled());
    s.picture ("exchange_program_upload");

    const int before = server.requestCount();
    manager->upload ("Anne", factory[0], "My take on a classic sound");
    EXPECT_EQ (s.editor->getDialog().getText(),
               juce::String ("Please don't upload Factory Programs. Make your own programs and give them a new name."));
    EXPECT_EQ (server.requestCount(), before);

    // The close button lets the surface show again.
    s.editor->getDialog().hideDialog();
    MessagePump::untilFadesEnd();
    s.click (manager->getUploadForm().getCloseButton());
    EXPECT_TRUE (pumpUntil ([&] { return ! manager->isVisible(); }));
}

TEST (EditorExchange, ScriptUploadNeedsAScriptThatRuns)
{
    EditorOnScreen s;
    LoopbackHttpServer server ({ 200, "" });
    s.processor->setGlobalSetting ("ServiceHost", server.baseUrl());
    auto& script = *s.processor->scriptProcessor;

    // Code that makes nothing of the MIDI is refused before any form opens.
    script.openScriptText ("var notADirective = 1;");
    s.event ("btn_Cloud_MidiProcessor_Upload", 1.0);
    EXPECT_EQ (s.editor->getDialog().getTitle(), juce::String ("SCRIPT ERROR"));
    ASSERT_NE (managerOf (s), nullptr);
    EXPECT_FALSE (managerOf (s)->isVisible());

    s.editor->getDialog().hideDialog();
    script.openScriptText ("ZW6.fromCC(7).toCC(11);");
    s.event ("btn_Cloud_MidiProcessor_Upload", 1.0);
    auto* manager = managerOf (s);
    ASSERT_TRUE (manager->getUploadForm().isVisible());
    EXPECT_EQ (manager->getFileType(), CloudFileType::script);

    // What goes out is the script's own text.
    manager->upload ("Anne", "Expression to Volume", "Pedal controller 7 drives 11");
    ASSERT_TRUE (pumpUntil ([&] { return server.lastRequestBody().startsWith ("a=save"); }));
    juce::String sent;
    ASSERT_TRUE (CloudProtocol::decodeFileData (juce::URL::removeEscapeChars (server.lastRequestBody().fromFirstOccurrenceOf ("&fdt=", false, false)), sent));
    EXPECT_EQ (sent, juce::String ("ZW6.fromCC(7).toCC(11);"));
    EXPECT_TRUE (server.lastRequestBody().contains ("&ftp=5&"));
}

TEST (EditorExchange, DownloadedProgramValuesAreClamped)
{
    EditorOnScreen s;
    auto& bank = *s.processor->programManager;
    // Above the range is clamped; a negative value is no value, so the control keeps
    // what the value before left it at.
    for (const auto& [sent, expected] : { std::pair { 5.0, 1.0f }, std::pair { -2.0, 1.0f }, std::pair { 0.25, 0.25f } })
    {
        s.editor->applyDownloadedProgram (1, encoded (programWithVolume (bank, sent)));
        EXPECT_NEAR (s.parameter ("sld_Volume"), expected, 1.0e-6f) << sent;
        EXPECT_FALSE (s.editor->getDialog().isVisible());
    }
}
