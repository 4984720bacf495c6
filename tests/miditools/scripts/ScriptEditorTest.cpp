// The script editor window: syntax colouring, commands, tabs, files, and a script typed and
// run that rewrites MIDI reaching the organ.

#include "miditools/scripts/JavascriptTokeniser.h"
#include "support/MessagePump.h"
#include "miditools/scripts/ScriptEditorComponent.h"
#include "core/ControlTable.h"
#include "processor/PluginProcessor.h"
#include "support/FreedMemory.h"
#include "support/TestOutput.h"

#include <gtest/gtest.h>

namespace
{
// Puts the code in a JUCE document, then skips whitespace and records the type the tokeniser
// reports for each token until the end, so each case compares one type per token, whitespace
// excluded.
std::vector<int> tokensOf (const juce::String& code)
{
    juce::CodeDocument document;
    document.replaceAllContent (code);
    juce::CodeDocument::Iterator source (document);
    JavascriptTokeniser tokeniser;
    std::vector<int> types;

    // The cap of 1000 tokens ends the loop if the tokeniser stops advancing, so a faulty tokeniser
    // fails the comparison instead of hanging the test.
    for (int guard = 0; guard < 1000; ++guard)
    {
        // Whitespace is skipped before the end check, so trailing spaces or newlines never yield
        // an extra token.
        source.skipWhitespace();

        if (source.isEOF())
            break;

        types.push_back (tokeniser.readNextToken (source));
    }

    return types;
}

using T = JavascriptTokeniser;

// A "scripts" folder in the user's home directory, created if it is missing; the save test writes
// its files there and compares paths against this folder's full path.
juce::File scriptFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("scripts");
    folder.createDirectory();
    return folder;
}
}

TEST (ScriptEditor, TokeniserReadsTheScriptLanguage)
{
    // Each case pairs source text with the exact sequence of token types expected, in order.
    struct Case { const char* code; std::vector<int> types; };
    const Case cases[] = {
        { "ZW6.fromCC(7).toCC(11);",
          { T::tokenType_keyword, T::tokenType_punctuation, T::tokenType_keyword, T::tokenType_bracket, T::tokenType_integer,
            T::tokenType_bracket, T::tokenType_punctuation, T::tokenType_keyword, T::tokenType_bracket, T::tokenType_integer,
            T::tokenType_bracket, T::tokenType_punctuation } },
        { "// a comment\nx", { T::tokenType_comment, T::tokenType_identifier } },
        { "/* block */ 1.5e3", { T::tokenType_comment, T::tokenType_float } },
        { "\"text\" 'x' 0x1F", { T::tokenType_string, T::tokenType_string, T::tokenType_integer } },
        { "a >>>= b", { T::tokenType_identifier, T::tokenType_operator, T::tokenType_identifier } },
        { "i++ += -= -5 - x", { T::tokenType_identifier, T::tokenType_operator, T::tokenType_operator, T::tokenType_operator,
                                T::tokenType_integer, T::tokenType_operator, T::tokenType_identifier } },
        { "a && b || c ^= d", { T::tokenType_identifier, T::tokenType_operator, T::tokenType_identifier, T::tokenType_operator,
                                T::tokenType_identifier, T::tokenType_operator, T::tokenType_identifier } },
        { "$x _y x$1", { T::tokenType_identifier, T::tokenType_identifier, T::tokenType_identifier } },
        { "# @", { T::tokenType_error, T::tokenType_error } },
        { "a ? b : c", { T::tokenType_identifier, T::tokenType_operator, T::tokenType_identifier, T::tokenType_punctuation,
                         T::tokenType_identifier } },
        { "for (i = 12; i <= 20; i++)", { T::tokenType_keyword, T::tokenType_bracket, T::tokenType_identifier, T::tokenType_operator,
                                          T::tokenType_integer, T::tokenType_punctuation, T::tokenType_identifier, T::tokenType_operator,
                                          T::tokenType_integer, T::tokenType_punctuation, T::tokenType_identifier, T::tokenType_operator,
                                          T::tokenType_bracket } },
    };

    // The code is streamed into the failure message so a mismatch names the case that broke.
    for (auto& c : cases)
        EXPECT_EQ (tokensOf (c.code), c.types) << c.code;

    // Keywords: listed words of 2 to 16 characters only.
    for (auto* word : { "withToggle", "fromNote", "ZW6", "if", "function" })
        EXPECT_TRUE (JavascriptTokeniser::isKeyword (word)) << word;
    // Keyword lookup is exact: a different letter case ("zw6", "From"), a longer word ("toCCX")
    // and a word past 16 characters are all rejected.
    for (auto* word : { "i", "zw6", "From", "toCCX", "aVeryLongNameOfMoreThanSixteen" })
        EXPECT_FALSE (JavascriptTokeniser::isKeyword (word)) << word;

    // The default scheme has ten entries; the keyword entry sits at index 2, and the colours of
    // entries 2 and 7 are pinned exactly.
    auto scheme = JavascriptTokeniser().getDefaultColourScheme();
    ASSERT_EQ (scheme.types.size(), 10);
    EXPECT_EQ (scheme.types[2].name, "Keyword");
    EXPECT_EQ (scheme.types[2].colour, juce::Colour (0xFF39C3FF));
    EXPECT_EQ (scheme.types[7].colour, juce::Colour (0xFFFFA500));
}

TEST (ScriptEditor, CommandsOpenTabsAskForFilesAndClose)
{
    QvoMidiJSProcessor scripts;
    ScriptEditorComponent window (scripts);
    window.setSize (800, 600);

    juce::StringArray asked;
    // The callback stands in for the file dialog, so each request is recorded as its title plus
    // "(save)" or "(open)" and no dialog opens.
    window.onChooserRequested = [&] (const juce::String& title, bool save) { asked.add (title + (save ? " (save)" : " (open)")); };

    // A fresh window starts with one empty tab named "New Script".
    ASSERT_EQ (window.getTabs().getNumTabs(), 1);
    EXPECT_EQ (window.getTabs().getTabNames()[0], "New Script");
    EXPECT_EQ (window.getCodeEditor (0)->getDocument().getNumCharacters(), 0);

    // "New" adds a second tab, makes it current, and fills it with the usage examples text.
    window.handleCommand ("New");
    ASSERT_EQ (window.getTabs().getNumTabs(), 2);
    EXPECT_EQ (window.getTabs().getCurrentTabIndex(), 1);
    EXPECT_TRUE (window.getCodeEditor (1)->getDocument().getAllContent().startsWith ("// ZW6 Javascript Midi Processor - Usage Examples:\n"));

    // "Save" on a tab without a file asks the same question as "Save as", and the unknown command
    // asks nothing, so four commands give three requests.
    window.handleCommand ("Save");
    window.handleCommand ("Save as");
    window.handleCommand ("Open");
    window.handleCommand ("Unknown");
    EXPECT_EQ (asked, juce::StringArray ({ "Save Script (save)", "Save Script (save)", "Load Script (open)" }));

    // A tab whose editor has no name leaves the path line as it was.
    window.getPathLine().setText ("/earlier/path", false);
    // Choosing a tab in the window moves the scripts' current tab too, which shows the tabs and
    // the processor stay in step.
    window.getTabs().setCurrentTabIndex (0);
    EXPECT_EQ (scripts.getCurrentTabIndex(), 0);
    EXPECT_EQ (window.getPathLine().getText(), "/earlier/path");

    // "Close" removes only the current tab. "Close All" then empties both the window and the
    // processor, and running with no script reports failure.
    window.handleCommand ("Close");
    EXPECT_EQ (window.getTabs().getNumTabs(), 1);
    window.handleCommand ("Close All");
    EXPECT_EQ (window.getTabs().getNumTabs(), 0);
    EXPECT_EQ (scripts.getNumTabs(), 0);
    EXPECT_FALSE (scripts.runScript());

    // With no tab open, Save, Save as and Close have nothing to act on, so no dialog is requested.
    asked.clear();
    window.handleCommand ("Save");
    window.handleCommand ("Save as");
    window.handleCommand ("Close");
    EXPECT_TRUE (asked.isEmpty()) << "with no tab there is nothing to save";

    // Layout: six buttons in a row, the tabs, the console and the path line.
    EXPECT_EQ (window.getButton (5)->getBounds(), juce::Rectangle<int> (650, 5, 120, 32));
    // The heights add up to the 600-pixel window: a 40-pixel button strip, 400 for the tabs, 140
    // for the console and 20 for the path line.
    EXPECT_EQ (window.getTabs().getBounds(), juce::Rectangle<int> (0, 40, 800, 400));
    EXPECT_EQ (window.getConsole().getBounds(), juce::Rectangle<int> (0, 440, 800, 140));
    EXPECT_EQ (window.getPathLine().getBounds(), juce::Rectangle<int> (0, 580, 800, 20));
}

TEST (ScriptEditor, ScriptsThatCloseWhileTheWindowIsOpenAreLetGoByTheWindowFirst)
{
    // Each script's editor in the window listens to the script's document: a document
    // destroyed before the window has let go of that editor is written to after it is
    // gone. Every way a script closes, with the window open; freed memory is poisoned, so
    // that such a write ends the run (of its own process here) instead of passing unseen.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    // Each case names a way of closing a script and the action that performs it on the processor
    // or the window.
    struct Case
    {
        const char* what;
        std::function<void (QvoMidiJSProcessor&, ScriptEditorComponent&)> close;
    };
    // The four closes cover the window's two commands, a tab closed by index through the
    // processor, and a second restore that drops what the first one added.
    const Case cases[] = {
        { "Close", [] (QvoMidiJSProcessor&, ScriptEditorComponent& window) { window.handleCommand ("Close"); } },
        { "Close All", [] (QvoMidiJSProcessor&, ScriptEditorComponent& window) { window.handleCommand ("Close All"); } },
        { "a tab closed by index", [] (QvoMidiJSProcessor& scripts, ScriptEditorComponent&) { scripts.closeTab (1); } },
        { "a restore that replaces the restore before it", [] (QvoMidiJSProcessor& scripts, ScriptEditorComponent&)
          {
              juce::XmlElement first ("UnsavedScripts");
              first.createNewChildElement ("Script")->setAttribute ("Text", "// restored");
              // The first restore adds an untouched restored tab; the null restore that follows
              // carries no scripts, so that tab closes without any window command.
              scripts.restoreUnsavedScripts (&first);
              scripts.restoreUnsavedScripts (nullptr);
          } },
    };

    // Each case runs in its own child process. std::_Exit ends it without running destructors, so
    // the exit code reflects only the check: fewer tabs than before, and the window showing as
    // many tabs as the processor.
    for (const auto& c : cases)
    {
        EXPECT_EXIT (
            {
                QvoMidiJSProcessor scripts;
                ScriptEditorComponent window (scripts);
                scripts.newTab (true);
                scripts.newTab (false);
                const int before = scripts.getNumTabs();
                {
                    FreedMemory::PoisonScope poison;
                    c.close (scripts, window);
                }
                std::_Exit (scripts.getNumTabs() < before && window.getTabs().getNumTabs() == scripts.getNumTabs() ? 0 : 1);
            },
            testing::ExitedWithCode (0), "")
            << c.what;
    }
}

TEST (ScriptEditor, SaveAsWritesTheTextAndAZeroByteThenSaveReplacesIt)
{
    QvoMidiJSProcessor scripts;
    ScriptEditorComponent window (scripts);

    // The accented character takes two bytes in UTF-8, so the byte count differs from the
    // character count and the comparison checks the encoding written.
    const auto text = juce::String::fromUTF8 ("// Caf\xc3\xa9\nZW6.fromCC(7).toCC(11);\n");
    window.getCodeEditor (0)->getDocument().replaceAllContent (text);

    const auto file = scriptFolder().getChildFile ("Organ.js");
    file.deleteFile();
    // Saving straight to a URL skips the dialog, so the test can pick the file itself.
    window.saveToChosenFile (juce::URL (file));

    juce::MemoryBlock written;
    ASSERT_TRUE (file.loadFileAsData (written));
    // The file must hold exactly the UTF-8 bytes of the text, with no terminator after them.
    EXPECT_EQ (written, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8())) << "the text, and no zero byte after it";

    // After the save, the tab takes the file name without its extension, while the path line, the
    // processor's current path and the editor's name all take the containing folder.
    EXPECT_EQ (window.getTabs().getTabNames()[0], "Organ");
    EXPECT_EQ (window.getPathLine().getText(), scriptFolder().getFullPathName());
    EXPECT_EQ (scripts.currentPath, scriptFolder().getFullPathName());
    EXPECT_EQ (window.getCodeEditor (0)->getName(), scriptFolder().getFullPathName());

    // "Save" now writes to that file without asking.
    bool asked = false;
    window.onChooserRequested = [&] (const juce::String&, bool) { asked = true; };
    window.getCodeEditor (0)->getDocument().replaceAllContent ("ZW6.fromCC(1).toCC(2);");
    window.handleCommand ("Save");
    EXPECT_FALSE (asked);
    // The new text is plain ASCII, so its character length equals the file size in bytes.
    EXPECT_EQ (file.getSize(), (juce::int64) juce::String ("ZW6.fromCC(1).toCC(2);").length());

    // The loader reads it back as the same text, and a file saved by earlier versions (the
    // text and a zero byte) too.
    const auto earlier = scriptFolder().getChildFile ("Earlier.js");
    // sizeof counts the string's terminating zero, so this file ends in a zero byte, like those
    // written by earlier versions.
    ASSERT_TRUE (earlier.replaceWithData ("ZW6.fromCC(3).toCC(4);", sizeof ("ZW6.fromCC(3).toCC(4);")));
    for (const auto& [f, text] : { std::pair { file, "ZW6.fromCC(1).toCC(2);" }, std::pair { earlier, "ZW6.fromCC(3).toCC(4);" } })
    {
        QvoMidiJSProcessor other;
        // Closing the initial tab first leaves the loaded file as the only script, so the current
        // script text is the file's.
        other.closeTab (0);
        ASSERT_TRUE (other.loadScriptFile (juce::URL (f), false));
        EXPECT_EQ (other.getCurrentScriptText(), text);
    }

    // A folder that cannot take the file leaves nothing behind and reports the failure.
    EXPECT_FALSE (QvoMidiJSProcessor::writeScriptFile (juce::URL (juce::File ("/proc/zw6-no/Organ.js")), "x"));
}

TEST (ScriptEditor, AScriptTypedAndRunRewritesMidiReachingTheOrgan)
{
    PluginProjectAudioProcessor processor;
    processor.prepareToPlay (44100.0, 256);

    // A controller no control listens to, renumbered onto the volume's controller (7).
    int freeController = -1;
    // Takes the first controller from 1 to 119 that no row of the control table uses, so before
    // the script runs no control reacts to it.
    for (int cc = 1; cc < 120 && freeController < 0; ++cc)
    {
        bool used = false;
        for (auto& row : controlInfoTable)
            used = used || row.cc == cc;
        if (! used)
            freeController = cc;
    }
    ASSERT_GT (freeController, 0);

    auto& volume = *processor.getParameters()[findControlIndex ("sld_Volume")];
    // Plays one 256-sample block holding a single controller event on channel 1 at sample 0.
    const auto play = [&] (int controller, int value)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, value), 0);
        processor.processBlock (buffer, midi);
    };

    // Both the global setting and the processor's flag are switched on before any MIDI reaches the
    // script processor.
    processor.setGlobalSetting ("MidiProcessor_Enable", "1");
    processor.scriptProcessorEnabled = true;

    ScriptEditorComponent window (*processor.scriptProcessor);
    auto& code = *window.getCodeEditor (window.getTabs().getCurrentTabIndex());
    // The text is cleared and then typed at the caret, as a user would enter it, rather than
    // loaded.
    code.getDocument().replaceAllContent ({});
    code.insertTextAtCaret ("ZW6.fromCC(" + juce::String (freeController) + ").toCC(7);");

    const auto before = volume.getValue();
    // Volume must start clearly above zero so that a drop to zero after the run can be told apart.
    ASSERT_GT (before, 0.1f);
    play (freeController, 0);
    EXPECT_EQ (volume.getValue(), before) << "before the run the controller means nothing";

    // Running compiles the typed line into one directive; the same controller value 0, now
    // renumbered to controller 7, then brings the volume to about 0.
    window.handleCommand ("Run");
    EXPECT_EQ (processor.scriptProcessor->getDirectives().size(), 1u);
    play (freeController, 0);
    EXPECT_NEAR (volume.getValue(), 0.0f, 1.0e-3f);
    EXPECT_FALSE (window.getConsole().getText().isEmpty()) << "the runner reports in the console";

    // How it looks, for a person to check.
    window.setSize (1000, 560);
    // The snapshot is written as a PNG for a person to look at; no assertion depends on it.
    TestOutput::writePng (window.createComponentSnapshot (window.getLocalBounds()), "miditools", "script-editor.png");
}

TEST (ScriptEditor, AnOlderWindowClosingLeavesTheNewerOneConnected)
{
    QvoMidiJSProcessor scripts;
    // The older window is destroyed while the newer one stays, so its teardown must not disconnect
    // the newer window from the shared scripts.
    auto older = std::make_unique<ScriptEditorComponent> (scripts);
    ScriptEditorComponent newer (scripts);
    older.reset();

    newer.handleCommand ("New");
    EXPECT_EQ (newer.getTabs().getNumTabs(), 2) << "the newer window still follows the scripts";
}

TEST (ScriptEditor, TheConsoleTellsOfBlocksPastTheRealTimeBounds)
{
    PluginProjectAudioProcessor processor;
    processor.prepareToPlay (44100.0, 256);
    processor.setGlobalSetting ("MidiProcessor_Enable", "1");
    processor.scriptProcessorEnabled = true;

    ScriptEditorComponent window (*processor.scriptProcessor);
    auto& code = *window.getCodeEditor (window.getTabs().getCurrentTabIndex());
    code.getDocument().replaceAllContent ({});
    // The loop creates 40 directives from controller 20, more than the limit of 32 per incoming
    // event named in the expected report.
    code.insertTextAtCaret ("for (i = 0; i < 40; i++) { ZW6.fromCC(20).toCC(i); }");
    window.handleCommand ("Run");
    ASSERT_EQ (processor.scriptProcessor->getDirectives().size(), 40u);
    const auto before = window.getConsole().getText();

    // One controller that the table turns into more than the limit per event, played
    // through the processor as a host's audio thread would.
    for (int block = 0; block < 3; ++block)
    {
        // Each of the three blocks carries one controller 20 event, so each block exceeds the
        // limit once and the report counts 3 blocks.
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 64), 0);
        processor.processBlock (buffer, midi);
    }

    // The count wakes the report: the line comes once the message loop runs.
    MessagePump::until ([&] { return window.getConsole().getText() != before; });

    // The report must be the console's last line, and the message includes the block count and the
    // limit.
    EXPECT_TRUE (window.getConsole().getText().endsWith (
        "MIDI too busy for the directives: in 3 blocks events passed unchanged or controllers were left out "
        "(at most 32 per incoming event).\n")) << window.getConsole().getText();
}
