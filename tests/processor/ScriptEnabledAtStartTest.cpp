// The MIDI processor's ENABLED switch and its script belong to the project: the state
// keeps the switch, with the file of the script that ran, or the script itself among the
// unsaved scripts when it was never saved, and they come back with it. A new instance
// is off until a state or the user switches it on; the global switch stands in only for
// a state saved before the switch went into it. When the script cannot come back, the
// processor is switched off and the script console says why.

#include "core/ControlTable.h"
#include "core/files/UserFiles.h"
#include "miditools/scripts/QvoMidiJSProcessor.h"
#include "miditools/scripts/ScriptSwitch.h"
#include "support/MessagePump.h"
#include "tests/processor/ProcessorSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>

namespace
{
/** A controller no control listens to, which the scripts here turn into the volume's (7). */
int freeController()
{
    for (int cc = 1; cc < 120; ++cc)
    {
        bool used = false;
        for (auto& row : controlInfoTable)
            used = used || row.cc == cc;
        if (! used)
            return cc;
    }
    return -1;
}

juce::String volumeScript()
{
    return "ZW6.fromCC(" + juce::String (freeController()) + ").toCC(7); // pedal";
}

/** What the ENABLED switch does: store it on, run the script in front, store its file. */
bool switchOn (PluginProjectAudioProcessor& p)
{
    p.setGlobalSetting ("MidiProcessor_Enable", "1");
    if (! p.scriptProcessor->runScript())
        return false;
    p.setGlobalSetting ("MidiProcessor_Script", p.scriptProcessor->lastScriptFile.toString (false));
    return true;
}

/** The document of a state blob, and a blob of a document. */
std::unique_ptr<juce::XmlElement> documentOf (const juce::MemoryBlock& state)
{
    return UserFiles::parseXml (juce::String (juce::CharPointer_UTF8 (static_cast<const char*> (state.getData()) + 8)));
}

juce::MemoryBlock blobOf (const juce::XmlElement& document)
{
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (document, state);
    return state;
}

/** The state without the element named so: as saved before it went into the state, or
    with the running script gone. */
juce::MemoryBlock without (const juce::MemoryBlock& state, const char* tagName)
{
    auto document = documentOf (state);
    if (auto* element = document->getChildByName (tagName))
        document->removeChildElement (element, true);
    return blobOf (*document);
}

/** The switch a state holds: "on" or "off", with the script's file name; "none" without. */
juce::String switchIn (const juce::MemoryBlock& state)
{
    auto document = documentOf (state);
    auto* element = document != nullptr ? document->getChildByName (ScriptSwitch::tagName) : nullptr;
    if (element == nullptr)
        return "none";
    const juce::URL file (element->getStringAttribute ("Script"));
    return (element->getBoolAttribute ("Enabled") ? "on" : "off")
         + (file.isLocalFile() ? " " + file.getLocalFile().getFileName() : juce::String());
}

/** The organ's state after a script typed and never saved was switched on, with notes in
    another unsaved script in front of it; the organ has quit since (its settings are
    saved). */
juce::MemoryBlock stateWithARunningUnsavedScript (const juce::String& text)
{
    PluginProjectAudioProcessor p;
    auto& scripts = *p.scriptProcessor;
    scripts.getTab (0)->document.insertText (0, text);
    EXPECT_TRUE (switchOn (p));
    scripts.newTab (false);
    scripts.getTab (1)->document.insertText (0, "// notes");
    return stateOf (p);
}

/** A script file in the settings folder, holding the volume script. */
juce::File volumeScriptFile (const char* name = "Pedal.js")
{
    const auto file = CleanSettingsFolder::folder().getChildFile ("scripts").getChildFile (name);
    EXPECT_TRUE (file.getParentDirectory().createDirectory());
    EXPECT_TRUE (QvoMidiJSProcessor::writeScriptFile (juce::URL (file), volumeScript()));
    return file;
}

/** The organ's state after the volume script was loaded from its file and switched on. */
juce::MemoryBlock stateWithARunningScriptFile (const juce::File& file)
{
    PluginProjectAudioProcessor p;
    EXPECT_TRUE (p.scriptProcessor->loadScriptFile (juce::URL (file), false));
    EXPECT_TRUE (switchOn (p));
    return stateOf (p);
}

/** Whether a controller played through the organ reaches the volume as the script says. */
bool volumeFollowsTheScript (PluginProjectAudioProcessor& p)
{
    p.prepareToPlay (44100.0, 256);
    auto& volume = parameterOf (p, "sld_Volume");
    const auto play = [&] (int value)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, freeController(), value), 0);
        p.processBlock (buffer, midi);
    };
    play (0);
    const bool down = volume.getValue() < 1.0e-3f;
    play (127);
    const bool up = volume.getValue() > 0.99f;
    p.releaseResources();
    return down && up;
}

/** Restores the state on a host's thread of its own, or on the message thread, and lets
    the message thread open what came. */
void restoreAndSettle (PluginProjectAudioProcessor& p, const juce::MemoryBlock& state, bool fromHostThread)
{
    if (fromHostThread)
    {
        std::thread host ([&] { restore (p, state); });
        host.join();
    }
    else
    {
        restore (p, state);
    }
    MessagePump::drain (3);
}
} // namespace

TEST (ScriptEnabledAtStart, AScriptSwitchedOnAndNeverSavedRunsAgainWithTheState)
{
    for (const bool fromHostThread : { false, true })
    {
        SCOPED_TRACE (fromHostThread ? "restored on a host's thread" : "restored on the message thread");
        CleanSettingsFolder clean;
        const auto state = stateWithARunningUnsavedScript (volumeScript());
        EXPECT_EQ (switchIn (state), "on");

        PluginProjectAudioProcessor q;
        auto& scripts = *q.scriptProcessor;
        EXPECT_FALSE (q.scriptProcessorEnabled.load()) << "switched on before its script ran again";

        if (fromHostThread)
        {
            std::thread host ([&] { restore (q, state); });
            host.join();
        }
        else
        {
            restore (q, state);
        }
        ASSERT_TRUE (MessagePump::until ([&] { return scripts.getDirectives().size() == 1; })) << scripts.getConsoleText();

        EXPECT_TRUE (q.scriptProcessorEnabled.load());
        EXPECT_EQ (q.getGlobalSetting ("MidiProcessor_Enable", "0"), "1");
        EXPECT_TRUE (scripts.getConsoleText().startsWith ("Execution terminated. Directives created: 1")) << scripts.getConsoleText();
        EXPECT_TRUE (volumeFollowsTheScript (q));

        // Back in its tab, unsaved, behind the one that was in front; and marked again in
        // the next state, so that it comes back after the next start as well.
        ASSERT_EQ (scripts.getNumTabs(), 2);
        EXPECT_EQ (scripts.getTab (0)->document.getAllContent(), volumeScript());
        EXPECT_TRUE (scripts.hasUnsavedChanges (0));
        EXPECT_EQ (scripts.getCurrentTabIndex(), 1);
        const auto again = documentOf (stateOf (q));
        ASSERT_NE (again, nullptr);
        auto* marked = again->getChildByName ("UnsavedScripts")->getChildByName ("Script");
        ASSERT_NE (marked, nullptr);
        EXPECT_TRUE (marked->getBoolAttribute ("Running"));
        EXPECT_EQ (switchIn (stateOf (q)), "on");
    }
}

TEST (ScriptEnabledAtStart, AScriptThatCannotComeBackSwitchesTheProcessorOffWithAWord)
{
    struct Case
    {
        const char* what;
        std::function<juce::MemoryBlock()> prepare;   // the first run; gives the state to restore
        juce::String console;
    };
    const auto goneFile = [] { return CleanSettingsFolder::folder().getChildFile ("scripts").getChildFile ("Gone.js"); };
    const auto goneState = [goneFile]
    {
        const auto state = stateWithARunningScriptFile (volumeScriptFile ("Gone.js"));
        EXPECT_TRUE (goneFile().deleteFile());
        return state;
    };
    const auto couldNotBeLoaded = "The script that was running, " + juce::URL (goneFile()).toString (false)
                                + ", could not be loaded: the MIDI processor is switched off.";
    const Case cases[] = {
        { "the state says on and holds no running script",
          [] { return without (stateWithARunningUnsavedScript (volumeScript()), UnsavedScripts::tagName); },
          "The unsaved script that was running did not come back with the organ's state: the MIDI processor is switched off." },
        { "the running script does not run any more",
          []
          {
              auto state = stateWithARunningUnsavedScript (volumeScript());
              auto text = juce::String (juce::CharPointer_UTF8 (static_cast<const char*> (state.getData()) + 8))
                              .replace ("toCC(7)", "toCC(7");
              return blobOf (*UserFiles::parseXml (text));
          },
          "The unsaved script that was running did not run again: the MIDI processor is switched off." },
        { "the running script's file is gone", goneState, couldNotBeLoaded },
        { "the running script's file is gone, and the state was saved before the switch was kept",
          [goneState] { return without (goneState(), ScriptSwitch::tagName); }, couldNotBeLoaded },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        CleanSettingsFolder clean;
        const auto state = c.prepare();

        PluginProjectAudioProcessor q;
        const auto globalBefore = q.getGlobalSetting ("MidiProcessor_Enable", "0");
        restoreAndSettle (q, state, false);

        EXPECT_FALSE (q.scriptProcessorEnabled.load());
        EXPECT_EQ (q.getGlobalSetting ("MidiProcessor_Enable", "0"), globalBefore) << "the global settings are no project's";
        EXPECT_TRUE (q.scriptProcessor->getConsoleText().contains (c.console)) << q.scriptProcessor->getConsoleText();
        EXPECT_TRUE (q.scriptProcessor->getDirectives().empty());
        EXPECT_EQ (switchIn (stateOf (q)).upToFirstOccurrenceOf (" ", false, false), "off");
    }
}

TEST (ScriptEnabledAtStart, ANewInstanceIsOffWhateverAnotherOneLeftInTheGlobalSettings)
{
    struct Case
    {
        const char* what;
        std::function<void()> elsewhere;   // what another instance did, and then quit
    };
    const Case cases[] = {
        { "a script never saved ran elsewhere", [] { stateWithARunningUnsavedScript (volumeScript()); } },
        { "a script from its file ran elsewhere", [] { stateWithARunningScriptFile (volumeScriptFile()); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        CleanSettingsFolder clean;
        c.elsewhere();

        // Never given a state: what the page shows (the switch) is what acts.
        PluginProjectAudioProcessor q;
        MessagePump::drain (3);
        EXPECT_EQ (q.getGlobalSetting ("MidiProcessor_Enable", "0"), "1");
        EXPECT_FALSE (q.scriptProcessorEnabled.load());
        EXPECT_TRUE (q.scriptProcessor->getDirectives().empty());
        EXPECT_EQ (q.scriptProcessor->getNumTabs(), 1);
        EXPECT_EQ (switchIn (stateOf (q)), "off");
    }
}

TEST (ScriptEnabledAtStart, EachProjectGetsBackItsOwnSwitchWhateverTheInstanceHadOn)
{
    struct Project
    {
        const char* what;
        std::function<juce::MemoryBlock()> save;
        const char* switchSaved;
        bool on;
    };
    const Project projects[] = {
        { "on, with a script never saved", [] { return stateWithARunningUnsavedScript (volumeScript()); }, "on", true },
        { "on, with a script from its file", [] { return stateWithARunningScriptFile (volumeScriptFile()); }, "on Pedal.js", true },
        { "off, after a script ran",
          []
          {
              PluginProjectAudioProcessor p;
              p.scriptProcessor->getTab (0)->document.insertText (0, volumeScript());
              EXPECT_TRUE (switchOn (p));
              p.setGlobalSetting ("MidiProcessor_Enable", "0");
              return stateOf (p);
          },
          "off", false },
    };

    for (const auto& project : projects)
    {
        for (const bool fromHostThread : { false, true })
        {
            SCOPED_TRACE (juce::String (project.what) + (fromHostThread ? ", restored on a host's thread" : ", restored on the message thread"));
            CleanSettingsFolder clean;
            const auto state = project.save();
            EXPECT_EQ (switchIn (state), project.switchSaved);

            // Into a new instance, and into one that plays another project with a script
            // of its own switched on.
            PluginProjectAudioProcessor fresh, busy;
            busy.scriptProcessor->getTab (0)->document.insertText (0, "ZW6.fromCC(" + juce::String (freeController()) + ").toCC(1);");
            ASSERT_TRUE (switchOn (busy));

            for (auto* q : { &fresh, &busy })
            {
                restoreAndSettle (*q, state, fromHostThread);
                EXPECT_EQ (q->scriptProcessorEnabled.load(), project.on) << q->scriptProcessor->getConsoleText();
                if (project.on)
                {
                    EXPECT_TRUE (volumeFollowsTheScript (*q));
                }
                EXPECT_EQ (switchIn (stateOf (*q)), project.switchSaved) << "saved again as it came";
            }
        }
    }
}

TEST (ScriptEnabledAtStart, OneProjectOpenedLeavesTheScriptOfAnotherOneAlone)
{
    CleanSettingsFolder clean;

    // Project A runs a script never saved; project B, opened in another instance, has no
    // script. Opening B must not switch A's script off, now or when A is opened again.
    PluginProjectAudioProcessor a;
    a.scriptProcessor->getTab (0)->document.insertText (0, volumeScript());
    ASSERT_TRUE (switchOn (a));
    const auto projectA = stateOf (a);
    const auto projectB = [] { PluginProjectAudioProcessor b; return stateOf (b); }();

    PluginProjectAudioProcessor b;
    restoreAndSettle (b, projectB, true);
    EXPECT_FALSE (b.scriptProcessorEnabled.load());
    EXPECT_TRUE (b.scriptProcessor->getConsoleText().isEmpty()) << b.scriptProcessor->getConsoleText();
    EXPECT_TRUE (a.scriptProcessorEnabled.load());

    PluginProjectAudioProcessor reopened;
    restoreAndSettle (reopened, projectA, true);
    EXPECT_TRUE (reopened.scriptProcessorEnabled.load()) << reopened.scriptProcessor->getConsoleText();
    EXPECT_TRUE (volumeFollowsTheScript (reopened));
}

TEST (ScriptEnabledAtStart, AStateSavedBeforeTheSwitchWasKeptTakesTheGlobalSwitchOnce)
{
    struct Case
    {
        const char* what;
        std::function<juce::MemoryBlock()> save;   // the state, as an older version saved it
        const char* globalSwitch;                   // "MidiProcessor_Enable" once it quit
        bool on;
    };
    const Case cases[] = {
        { "on, with a script never saved",
          [] { return without (stateWithARunningUnsavedScript (volumeScript()), ScriptSwitch::tagName); }, "1", true },
        { "on, with a script from its file",
          [] { return without (stateWithARunningScriptFile (volumeScriptFile()), ScriptSwitch::tagName); }, "1", true },
        { "switched off since",
          []
          {
              const auto state = without (stateWithARunningUnsavedScript (volumeScript()), ScriptSwitch::tagName);
              PluginProjectAudioProcessor p;
              p.setGlobalSetting ("MidiProcessor_Enable", "0");
              return state;
          },
          "0", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        CleanSettingsFolder clean;
        const auto state = c.save();

        PluginProjectAudioProcessor q;
        EXPECT_EQ (q.getGlobalSetting ("MidiProcessor_Enable", "0"), c.globalSwitch);
        restoreAndSettle (q, state, true);
        EXPECT_EQ (q.scriptProcessorEnabled.load(), c.on) << q.scriptProcessor->getConsoleText();
        EXPECT_EQ (switchIn (stateOf (q)).upToFirstOccurrenceOf (" ", false, false), c.on ? "on" : "off");

        // Only the first one: from then on the switch is the project's, here the user's.
        if (c.on)
        {
            q.setGlobalSetting ("MidiProcessor_Enable", "0");
            restoreAndSettle (q, state, true);
            EXPECT_FALSE (q.scriptProcessorEnabled.load());
        }
    }
}

TEST (ScriptEnabledAtStart, ASaveWhileAStateIsRestoredElsewhereHoldsOneOfTheTwoWhole)
{
    CleanSettingsFolder clean;

    // Two projects that differ in every part the state keeps: the volume, the unsaved
    // script and the processor's switch.
    const auto project = [] (float volume, const juce::String& script, bool on)
    {
        PluginProjectAudioProcessor p;
        parameterOf (p, "sld_Volume").setValueNotifyingHost (volume);
        if (script.isNotEmpty())
            p.scriptProcessor->getTab (0)->document.insertText (0, script);
        if (on)
        {
            EXPECT_TRUE (switchOn (p));
        }
        return stateOf (p);
    };
    const auto a = project (0.25f, "ZW6.fromCC(20).toCC(7); // project A", true);
    const auto b = project (0.75f, {}, false);

    // Each part as the text of project A holds it; project B holds none of them.
    const auto textOf = [] (const juce::MemoryBlock& state) { return std::string (static_cast<const char*> (state.getData()), state.getSize()); };
    const auto textA = textOf (a);
    const auto volumeRow = [&] { const auto at = textA.find ("\"sld_Volume\""); return textA.substr (at, textA.find ("/>", at) - at); }();
    const std::string partsOfA[] { volumeRow, "// project A", "<" + std::string (ScriptSwitch::tagName) + " Enabled=\"1\"" };
    const auto partsOf = [&] (const std::string& text)
    {
        std::string parts;
        for (const auto& part : partsOfA)
            parts += text.find (part) != std::string::npos ? 'A' : '-';
        return parts;
    };
    ASSERT_EQ (partsOf (textA), "AAA");
    ASSERT_EQ (partsOf (textOf (b)), "---");

    PluginProjectAudioProcessor q;
    restoreAndSettle (q, a, false);
    ASSERT_EQ (partsOf (textOf (stateOf (q))), "AAA");

    // A host saves on one thread while it restores the two projects in turn on another;
    // the message thread opens what comes meanwhile. Each save is the one project or the
    // other, never the program of one with the scripts of the other.
    constexpr int restores = 3000;
    std::atomic<bool> restoring { true };
    std::map<std::string, int> seen;
    std::thread saver ([&]
    {
        while (restoring.load())
            ++seen[partsOf (textOf (stateOf (q)))];
    });
    std::thread host ([&]
    {
        for (int i = 1; i <= restores; ++i)
            restore (q, i % 2 != 0 ? b : a);
        restoring = false;
    });
    while (restoring.load())
        MessagePump::drain (1);
    host.join();
    saver.join();

    std::string mixed;
    for (const auto& [parts, count] : seen)
        if (parts != "AAA" && parts != "---")
            mixed += parts + " " + std::to_string (count) + " times; ";
    EXPECT_EQ (mixed, "") << "(volume, script, switch of project A: A where a save held it)";
    EXPECT_GT (seen["AAA"] + seen["---"], 0);
}
