// Script text typed and not saved travels with the processor's state, as a host saves and
// reopens a project and the standalone program quits and starts again.

#include "core/files/UserFiles.h"
#include "miditools/scripts/QvoMidiJSProcessor.h"
#include "support/AllocationCount.h"
#include "support/MessagePump.h"
#include "tests/processor/ProcessorSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace
{
/** The document inside a state blob, as text. */
juce::String documentOf (const juce::MemoryBlock& state)
{
    return state.getSize() > 9 ? juce::String::fromUTF8 (static_cast<const char*> (state.getData()) + 8, (int) state.getSize() - 9)
                               : juce::String();
}

struct Shown
{
    juce::String title, text;
    bool unsaved = false;
    juce::String file;

    bool operator== (const Shown& other) const
    {
        return title == other.title && text == other.text && unsaved == other.unsaved && file == other.file;
    }
};

std::ostream& operator<< (std::ostream& out, const Shown& s)
{
    return out << "[" << s.title << (s.unsaved ? " *" : "") << " " << s.file << "] " << s.text;
}

std::vector<Shown> tabsOf (QvoMidiJSProcessor& scripts)
{
    std::vector<Shown> shown;
    for (int i = 0; i < scripts.getNumTabs(); ++i)
    {
        auto* tab = scripts.getTab (i);
        shown.push_back ({ tab->title, tab->document.getAllContent(), scripts.hasUnsavedChanges (i),
                           tab->file.isLocalFile() ? tab->file.getLocalFile().getFileName() : juce::String() });
    }
    return shown;
}

void type (QvoMidiJSProcessor& scripts, int tabIndex, const juce::String& text)
{
    auto& document = scripts.getTab (tabIndex)->document;
    document.insertText (document.getNumCharacters(), text);
}

/** The processor's state with so many scripts beside the program, never saved, each with
    its text. */
juce::MemoryBlock stateWithScripts (PluginProjectAudioProcessor& p, int count, const std::function<juce::String (int)>& textOf)
{
    auto document = UserFiles::parseXml (juce::String (juce::CharPointer_UTF8 (static_cast<const char*> (stateOf (p).getData()) + 8)));
    auto* element = new juce::XmlElement (UnsavedScripts::tagName);
    for (int i = count; --i >= 0;)
    {
        auto* script = new juce::XmlElement ("Script");
        script->setAttribute ("Title", "New Script");
        script->setAttribute ("Text", textOf (i));
        element->prependChildElement (script);
    }
    document->addChildElement (element);
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (*document, state);
    return state;
}

/** The scripts a state holds, each as its text with a "*" before the one in front. */
std::vector<juce::String> scriptsIn (const juce::MemoryBlock& state)
{
    std::vector<juce::String> texts;
    if (auto document = juce::parseXML (documentOf (state)))
        if (auto* scripts = document->getChildByName (UnsavedScripts::tagName))
            for (auto* script : scripts->getChildWithTagNameIterator ("Script"))
                texts.push_back ((script->getBoolAttribute ("Current") ? "*" : "") + script->getStringAttribute ("Text"));
    return texts;
}
} // namespace

TEST (UnsavedScriptsState, TypedScriptsComeBackUnsavedAndSavedOnesStayInTheirFiles)
{
    CleanSettingsFolder clean;
    const auto folder = CleanSettingsFolder::folder().getChildFile ("scripts");
    ASSERT_TRUE (folder.createDirectory());
    const auto organ = folder.getChildFile ("Organ pedal.js");
    ASSERT_TRUE (QvoMidiJSProcessor::writeScriptFile (juce::URL (organ), "ZW6.fromCC(4).toCC(11);"));
    const auto kept = folder.getChildFile ("Kept.js");
    ASSERT_TRUE (QvoMidiJSProcessor::writeScriptFile (juce::URL (kept), "ZW6.fromCC(1).toCC(2);"));

    // Every character a script may hold: line ends of both kinds, blanks at both ends,
    // markup characters, quotes and text beyond ASCII.
    const auto awkward = juce::String::fromUTF8 ("  // caf\xc3\xa9 <a & \"b\"> 'c'\r\nZW6.fromCC(7).toCC(11);\n\t\n  ");

    juce::MemoryBlock state;
    {
        PluginProjectAudioProcessor p;
        auto& scripts = *p.scriptProcessor;
        EXPECT_EQ (scripts.createUnsavedScriptsXml(), nullptr) << "a fresh editor holds no work";

        type (scripts, 0, awkward);                       // typed, never saved
        scripts.newTab (true);                            // the examples, untouched
        ASSERT_TRUE (scripts.loadScriptFile (juce::URL (organ), false));
        type (scripts, 2, " // louder");                  // a saved script, changed since
        ASSERT_TRUE (scripts.loadScriptFile (juce::URL (kept), false));   // saved, unchanged
        scripts.setCurrentTab (2);
        state = stateOf (p);
    }

    PluginProjectAudioProcessor q;
    auto& scripts = *q.scriptProcessor;
    restore (q, state);

    const std::vector<Shown> expected {
        { "New Script", awkward, true, {} },
        { "Organ pedal", "ZW6.fromCC(4).toCC(11); // louder", true, "Organ pedal.js" },
    };
    ASSERT_EQ (tabsOf (scripts), expected);
    EXPECT_EQ (scripts.getCurrentTabIndex(), 1) << "the script that was in front is in front";
    EXPECT_EQ (scripts.getPathLineText(), organ.getFullPathName());
    EXPECT_FALSE (scripts.getTab (1)->document.getUndoManager().canUndo()) << "undo does not take the text away";

    // "Save" writes the changed script over its own file.
    ASSERT_TRUE (scripts.saveCurrentTab());
    const auto stillUnsaved = scripts.createUnsavedScriptsXml();
    ASSERT_NE (stillUnsaved, nullptr);
    EXPECT_EQ (stillUnsaved->getNumChildElements(), 1);
    juce::MemoryBlock written;
    ASSERT_TRUE (organ.loadFileAsData (written));
    const juce::String saved ("ZW6.fromCC(4).toCC(11); // louder");
    EXPECT_EQ (written, juce::MemoryBlock (saved.toRawUTF8(), saved.getNumBytesAsUTF8()));

    // The same state again opens nothing twice. A state without scripts takes the place of
    // the one before: its scripts, untouched since, close; the one the user saved stays.
    restore (q, state);
    EXPECT_EQ (scripts.getNumTabs(), 2);
    PluginProjectAudioProcessor empty;
    restore (q, stateOf (empty));
    ASSERT_EQ (scripts.getNumTabs(), 1);
    EXPECT_EQ (scripts.getTab (0)->title, "Organ pedal");
    EXPECT_EQ (scriptsIn (stateOf (q)), std::vector<juce::String>());
}

TEST (UnsavedScriptsState, WorkOpenWhenAStateArrivesStaysAndTheStateJoinsIt)
{
    CleanSettingsFolder clean;
    juce::MemoryBlock state;
    {
        PluginProjectAudioProcessor p;
        type (*p.scriptProcessor, 0, "ZW6.fromCC(30).toCC(7);");
        state = stateOf (p);
    }

    struct Case
    {
        const char* name;
        const char* openWork;     // already typed into the first tab (empty: nothing)
        bool fromHostThread;      // the host restores on a thread of its own
        std::vector<juce::String> texts;
    };
    const Case cases[] {
        { "into the empty tab", "", false, { "ZW6.fromCC(30).toCC(7);" } },
        { "beside typed work", "// mine", false, { "// mine", "ZW6.fromCC(30).toCC(7);" } },
        { "from a host's thread", "// mine", true, { "// mine", "ZW6.fromCC(30).toCC(7);" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PluginProjectAudioProcessor q;
        auto& scripts = *q.scriptProcessor;
        type (scripts, 0, c.openWork);

        if (c.fromHostThread)
        {
            std::thread host ([&] { restore (q, state); });
            host.join();
            EXPECT_EQ (scripts.getNumTabs(), 1) << "the tabs change on the message thread only";
            MessagePump::until ([&] { return scripts.getNumTabs() == (int) c.texts.size(); });
        }
        else
        {
            restore (q, state);
        }

        std::vector<juce::String> texts;
        for (int i = 0; i < scripts.getNumTabs(); ++i)
        {
            texts.push_back (scripts.getTab (i)->document.getAllContent());
            EXPECT_TRUE (scripts.hasUnsavedChanges (i)) << i;
        }
        EXPECT_EQ (texts, c.texts);
    }
}

TEST (UnsavedScriptsState, AStateWithoutUnsavedScriptsIsTheProgramAlone)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    auto& scripts = *p.scriptProcessor;

    const auto plain = stateOf (p);
    ASSERT_TRUE (documentOf (plain).contains ("<Program "));
    EXPECT_FALSE (documentOf (plain).contains (UnsavedScripts::tagName));

    type (scripts, 0, "ZW6.fromCC(30).toCC(7);");
    EXPECT_TRUE (documentOf (stateOf (p)).contains (UnsavedScripts::tagName));

    // Emptied again, a script without a file holds nothing to keep; closed, nothing at all.
    scripts.getTab (0)->document.replaceAllContent ({});
    EXPECT_EQ (stateOf (p), plain);
    type (scripts, 0, "x");
    scripts.closeTab (0);
    EXPECT_EQ (stateOf (p), plain);
}

TEST (UnsavedScriptsState, AStateRestoredOnAHostsThreadIsInTheVeryNextSave)
{
    // A host restores its project on a thread of its own and saves it again at once,
    // before the message thread has opened the scripts in the editor: the message thread
    // is held here (this test runs on it and waits for the host), so the editor cannot
    // have them yet, and the save must still give back every script it was given.
    CleanSettingsFolder clean;
    juce::MemoryBlock state;
    {
        PluginProjectAudioProcessor p;
        type (*p.scriptProcessor, 0, "ZW6.fromCC(30).toCC(7);");
        state = stateOf (p);
    }

    PluginProjectAudioProcessor q;
    auto& scripts = *q.scriptProcessor;
    type (scripts, 0, "// mine");

    juce::MemoryBlock savedAtOnce, savedAfterTwoRestores;
    std::thread host ([&]
    {
        restore (q, state);
        savedAtOnce = stateOf (q);
        restore (q, state);   // the same project opened again
        savedAfterTwoRestores = stateOf (q);
    });
    host.join();

    ASSERT_EQ (scripts.getNumTabs(), 1) << "the editor opens them on the message thread only";
    const std::vector<juce::String> expected { "// mine", "*ZW6.fromCC(30).toCC(7);" };
    EXPECT_EQ (scriptsIn (savedAtOnce), expected);
    EXPECT_EQ (scriptsIn (savedAfterTwoRestores), expected) << "the same state twice keeps each script once";
    EXPECT_EQ (scriptsIn (stateOf (q)), expected) << "saved on the message thread";

    // Typing meanwhile hands the editor's own scripts over again; the queued one stays.
    type (scripts, 0, " and more");
    const std::vector<juce::String> typed { "// mine and more", "*ZW6.fromCC(30).toCC(7);" };
    EXPECT_EQ (scriptsIn (stateOf (q)), typed);

    // Once the editor has opened it, the state is the same as before.
    ASSERT_TRUE (MessagePump::until ([&] { return scripts.getNumTabs() == 2; }));
    EXPECT_EQ (scriptsIn (stateOf (q)), typed);
    EXPECT_EQ (scripts.getCurrentTabIndex(), 1);
    EXPECT_EQ (scripts.getTab (1)->document.getAllContent(), "ZW6.fromCC(30).toCC(7);");
}

TEST (UnsavedScriptsState, ASaveWhileTheEditorOpensRestoredScriptsHoldsThemWhole)
{
    // The message thread puts restored text into the open, unchanged tab of its file: the
    // tab's text is removed and inserted again. A host saving on its own thread at any
    // moment in between must get the restored text, never the tab's half-replaced one.
    CleanSettingsFolder clean;
    const auto folder = CleanSettingsFolder::folder().getChildFile ("scripts");
    ASSERT_TRUE (folder.createDirectory());
    const auto kept = folder.getChildFile ("Kept.js");
    ASSERT_TRUE (QvoMidiJSProcessor::writeScriptFile (juce::URL (kept), "ZW6.fromCC(1).toCC(2);"));

    juce::MemoryBlock state;
    {
        PluginProjectAudioProcessor p;
        ASSERT_TRUE (p.scriptProcessor->loadScriptFile (juce::URL (kept), false));
        type (*p.scriptProcessor, 0, " // louder");
        state = stateOf (p);
    }

    PluginProjectAudioProcessor q;
    auto& scripts = *q.scriptProcessor;
    ASSERT_TRUE (scripts.loadScriptFile (juce::URL (kept), false));
    ASSERT_EQ (scripts.getNumTabs(), 1);

    // What a save gives at every change of the tab's text (called before the editor's
    // own listener, which was there first).
    struct SaveAtEveryChange : juce::CodeDocument::Listener
    {
        PluginProjectAudioProcessor& processor;
        std::vector<std::vector<juce::String>> saved;
        explicit SaveAtEveryChange (PluginProjectAudioProcessor& p) : processor (p) {}
        void codeDocumentTextInserted (const juce::String&, int) override { saved.push_back (scriptsIn (stateOf (processor))); }
        void codeDocumentTextDeleted (int, int) override                  { saved.push_back (scriptsIn (stateOf (processor))); }
    } saves (q);
    auto& document = scripts.getTab (0)->document;
    document.addListener (&saves);

    std::thread host ([&] { restore (q, state); });
    host.join();

    const std::vector<juce::String> expected { "*ZW6.fromCC(1).toCC(2); // louder" };
    EXPECT_EQ (scriptsIn (stateOf (q)), expected);
    ASSERT_TRUE (MessagePump::until ([&] { return document.getAllContent() == "ZW6.fromCC(1).toCC(2); // louder"; }));
    document.removeListener (&saves);

    ASSERT_EQ (saves.saved.size(), 2u) << "the text was removed and inserted";
    for (const auto& saved : saves.saved)
        EXPECT_EQ (saved, expected);
    EXPECT_EQ (scriptsIn (stateOf (q)), expected);
    EXPECT_EQ (scripts.getNumTabs(), 1) << "the text went into its file's tab";
    EXPECT_TRUE (scripts.hasUnsavedChanges (0));
}

TEST (UnsavedScriptsState, ARestoreTakesThePlaceOfTheRestoreBeforeIt)
{
    // A host that opens one project after another in the same instance, or restores a
    // state again and again: each save holds the scripts of the last state and what the
    // user typed, never those of the states before.
    CleanSettingsFolder clean;
    std::vector<juce::MemoryBlock> states;
    {
        PluginProjectAudioProcessor p;
        for (int i = 0; i < 50; ++i)
        {
            p.scriptProcessor->getTab (0)->document.replaceAllContent ("ZW6.fromCC(" + juce::String (i) + ").toCC(7);");
            states.push_back (stateOf (p));
        }
    }

    for (const bool fromHostThread : { false, true })
    {
        SCOPED_TRACE (fromHostThread ? "restored on a host's thread" : "restored on the message thread");
        PluginProjectAudioProcessor q;
        auto& scripts = *q.scriptProcessor;
        type (scripts, 0, "// mine");

        juce::MemoryBlock saved;
        const auto restoreAll = [&]
        {
            for (const auto& state : states)
                restore (q, state);
            saved = stateOf (q);
        };

        if (fromHostThread)
        {
            std::thread host (restoreAll);
            host.join();
        }
        else
        {
            restoreAll();
        }

        const std::vector<juce::String> expected { "// mine", "*ZW6.fromCC(49).toCC(7);" };
        EXPECT_EQ (scriptsIn (saved), expected);

        ASSERT_TRUE (MessagePump::until ([&] { return scripts.getNumTabs() == 2; }));
        EXPECT_EQ (scriptsIn (stateOf (q)), expected);
        EXPECT_EQ (scripts.getTab (1)->document.getAllContent(), "ZW6.fromCC(49).toCC(7);");

        // What the user typed into a restored script is theirs: the next state leaves it.
        type (scripts, 1, " // changed");
        restore (q, states[0]);
        const std::vector<juce::String> kept { "// mine", "ZW6.fromCC(49).toCC(7); // changed", "*ZW6.fromCC(0).toCC(7);" };
        EXPECT_EQ (scriptsIn (stateOf (q)), kept);
    }
}

TEST (UnsavedScriptsState, AStateSavedBeforeTheEditorOpensRestoredScriptsIsTheStateAfter)
{
    // While restored scripts wait for the message thread, the state foresees where the
    // editor will put them; the two must agree, also where a saved script's tab is open.
    CleanSettingsFolder clean;
    const auto folder = CleanSettingsFolder::folder().getChildFile ("scripts");
    ASSERT_TRUE (folder.createDirectory());
    const auto kept = folder.getChildFile ("Kept.js");
    ASSERT_TRUE (QvoMidiJSProcessor::writeScriptFile (juce::URL (kept), "ZW6.fromCC(1).toCC(2);"));

    juce::MemoryBlock keptAsSaved, middleAndAround;
    {
        // The file's text, once changed and changed back: unsaved, and equal to the file.
        PluginProjectAudioProcessor p;
        ASSERT_TRUE (p.scriptProcessor->loadScriptFile (juce::URL (kept), false));
        type (*p.scriptProcessor, 0, "x");
        auto& document = p.scriptProcessor->getTab (0)->document;
        document.deleteSection (document.getNumCharacters() - 1, document.getNumCharacters());
        keptAsSaved = stateOf (p);
    }
    {
        PluginProjectAudioProcessor p;
        auto& scripts = *p.scriptProcessor;
        type (scripts, 0, "// B");
        ASSERT_TRUE (scripts.loadScriptFile (juce::URL (kept), false));
        type (scripts, 1, " // louder");
        scripts.newTab (false);
        type (scripts, 2, "// C");
        middleAndAround = stateOf (p);
    }

    struct Case
    {
        const char* what;
        const juce::MemoryBlock& state;
        int tabs, current;
        std::vector<juce::String> expected;
    };
    const Case cases[] = {
        { "a restored script equal to the open, unchanged tab of its file: the file holds it", keptAsSaved,
          3, 1, { "// U", "// V" } },
        { "the file's tab takes its text where it stands, new tabs follow", middleAndAround,
          5, 4, { "// U", "ZW6.fromCC(1).toCC(2); // louder", "// V", "// B", "*// C" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PluginProjectAudioProcessor q;
        auto& scripts = *q.scriptProcessor;
        type (scripts, 0, "// U");
        ASSERT_TRUE (scripts.loadScriptFile (juce::URL (kept), false));
        scripts.newTab (false);
        type (scripts, 2, "// V");

        juce::MemoryBlock whileWaiting;
        std::thread host ([&] { restore (q, c.state); whileWaiting = stateOf (q); });
        host.join();
        ASSERT_TRUE (MessagePump::until ([&] { return scripts.getNumTabs() == c.tabs && scripts.getCurrentTabIndex() == c.current; }));

        EXPECT_EQ (scriptsIn (whileWaiting), c.expected) << "saved while the scripts waited";
        EXPECT_EQ (scriptsIn (stateOf (q)), c.expected) << "saved once the editor opened them";
    }
}

TEST (UnsavedScriptsState, AStateOfMoreScriptsThanAnyoneKeepsOpensTheFirstOnesAndSaysSo)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    auto& scripts = *p.scriptProcessor;
    restore (p, stateWithScripts (p, UnsavedScripts::maxScripts + 44, [] (int i) { return "// " + juce::String (i); }));
    ASSERT_EQ (scripts.getNumTabs(), UnsavedScripts::maxScripts);
    EXPECT_EQ (scripts.getTab (UnsavedScripts::maxScripts - 1)->document.getAllContent(),
               "// " + juce::String (UnsavedScripts::maxScripts - 1));
    EXPECT_EQ ((int) scriptsIn (stateOf (p)).size(), UnsavedScripts::maxScripts);
    EXPECT_TRUE (scripts.getConsoleText().contains ("The restored state held " + juce::String (UnsavedScripts::maxScripts + 44)
                                                    + " unsaved scripts: only the first " + juce::String (UnsavedScripts::maxScripts)
                                                    + " were opened again."))
        << scripts.getConsoleText();
}

TEST (UnsavedScriptsState, RestoringAndSavingManyScriptsCostsInProportionToThem)
{
    // Each restored script was compared with every open tab (reading each tab's whole text
    // again), so a state of many scripts cost the square of their number. The bytes the
    // restore and the next save ask of the heap, for states of a quarter and of all the
    // scripts a state may open, grow no faster than the scripts' text.
    CleanSettingsFolder clean;
    const juce::String line ("ZW6.fromCC(7).toCC(11); // a line of the script\n");
    const auto textOf = [&] (int i) { return juce::String::repeatedString (line, 20) + juce::String (i); };

    std::uint64_t bytesFor[2] {};
    std::uint64_t textBytes[2] {};
    const int counts[2] { UnsavedScripts::maxScripts / 4, UnsavedScripts::maxScripts };

    for (int k = 0; k < 2; ++k)
    {
        PluginProjectAudioProcessor p;
        const auto state = stateWithScripts (p, counts[k], textOf);
        textBytes[k] = (std::uint64_t) counts[k] * (std::uint64_t) textOf (0).getNumBytesAsUTF8();

        AllocationCount::Scope scope;
        restore (p, state);
        const auto saved = stateOf (p);
        bytesFor[k] = scope.counts().bytes;

        ASSERT_EQ (p.scriptProcessor->getNumTabs(), counts[k]);
        ASSERT_EQ ((int) scriptsIn (saved).size(), counts[k]);
    }

    // What more scripts cost beyond the fewer ones, per byte of their text.
    const auto perByte = (double) (bytesFor[1] - bytesFor[0]) / (double) (textBytes[1] - textBytes[0]);
    EXPECT_LT (perByte, 40.0) << bytesFor[0] << " bytes for " << counts[0] << " scripts, " << bytesFor[1] << " for " << counts[1];
}

TEST (UnsavedScriptsState, EachTextOfAStateKeepsItsCharactersWhateverBytesTheOthersHold)
{
    // A state written by another program can hold a name in ISO 8859-1 beside scripts in
    // UTF-8. One such byte anywhere once made the whole state read as ISO 8859-1: every
    // script's accented letters came back as two letters each, and were saved so.
    struct Case { const char* what; std::string name, scriptText; const char* readBack; };
    const Case cases[] = {
        { "a name in ISO 8859-1 beside a script in UTF-8", "Caf\xe9", "// caf\xc3\xa9 \xe2\x98\x83", "// caf\xc3\xa9 \xe2\x98\x83" },
        { "a script in ISO 8859-1 beside a name in UTF-8", "Caf\xc3\xa9", "// caf\xe9", "// caf\xc3\xa9" },
        { "a stray byte in a script that holds UTF-8 too", "Caf\xc3\xa9", "// caf\xc3\xa9 \xff", "// caf\xc3\xa9 \xc3\xbf" },
        { "ISO 8859-1 throughout", "Caf\xe9", "// caf\xe9", "// caf\xc3\xa9" },
        { "UTF-8 throughout", "Caf\xc3\xa9", "// caf\xc3\xa9", "// caf\xc3\xa9" },
    };

    CleanSettingsFolder clean;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The state as the framework wraps a text (magic, length, the text, a zero byte),
        // around these bytes as they are.
        const auto text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <ZW6II><Program ID=\"0\" Name=\"" + c.name
                          + "\" ProgramIndex=\"-1\"><Parameter ID=\"sld_Volume\" Value=\"0.5\"/></Program>"
                            "<UnsavedScripts><Script Title=\"New Script\" Current=\"1\" Text=\"" + c.scriptText
                          + "\"/></UnsavedScripts></ZW6II>";
        juce::MemoryOutputStream state;
        state.writeInt (0x21324356);
        state.writeInt ((int) text.size() + 1);
        state.write (text.data(), text.size() + 1);

        PluginProjectAudioProcessor p;
        restore (p, state.getMemoryBlock());

        const auto expected = juce::String::fromUTF8 (c.readBack);
        const auto shown = tabsOf (*p.scriptProcessor);
        ASSERT_EQ (shown.size(), 1u);
        EXPECT_EQ (shown[0].text, expected) << "in the editor";
        EXPECT_EQ (scriptsIn (stateOf (p)), std::vector<juce::String> { "*" + expected }) << "saved again";
    }
}
