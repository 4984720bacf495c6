// The MIDI processor's ENABLED switch and its script come back when the organ starts: a
// saved script from its file, a script that was never saved from the organ's state, which
// keeps its text among the unsaved scripts. When the script cannot come back, the
// processor is switched off and the script console says why.

#include "core/ControlTable.h"
#include "core/files/UserFiles.h"
#include "miditools/QvoMidiJSProcessor.h"
#include "support/MessagePump.h"
#include "tests/processor/ProcessorSupport.h"

#include <gtest/gtest.h>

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
    return down && volume.getValue() > 0.99f;
}
} // namespace

TEST (ScriptEnabledAtStart, AScriptSwitchedOnAndNeverSavedRunsAgainWithTheState)
{
    for (const bool fromHostThread : { false, true })
    {
        SCOPED_TRACE (fromHostThread ? "restored on a host's thread" : "restored on the message thread");
        CleanSettingsFolder clean;
        const auto state = stateWithARunningUnsavedScript (volumeScript());

        PluginProjectAudioProcessor q;
        auto& scripts = *q.scriptProcessor;
        EXPECT_TRUE (q.scriptProcessorEnabled.load()) << "on, waiting for the script to come with the state";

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
        const auto again = UserFiles::parseXml (juce::String (juce::CharPointer_UTF8 (static_cast<const char*> (stateOf (q).getData()) + 8)));
        ASSERT_NE (again, nullptr);
        auto* marked = again->getChildByName ("UnsavedScripts")->getChildByName ("Script");
        ASSERT_NE (marked, nullptr);
        EXPECT_TRUE (marked->getBoolAttribute ("Running"));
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
    const Case cases[] = {
        { "the state holds no running script",
          [] { stateWithARunningUnsavedScript (volumeScript()); PluginProjectAudioProcessor fresh; return stateOf (fresh); },
          "The unsaved script that was running did not come back with the organ's state: the MIDI processor is switched off." },
        { "the running script does not run any more",
          []
          {
              auto state = stateWithARunningUnsavedScript (volumeScript());
              auto text = juce::String (juce::CharPointer_UTF8 (static_cast<const char*> (state.getData()) + 8))
                              .replace ("toCC(7)", "toCC(7");
              auto document = UserFiles::parseXml (text);
              juce::AudioProcessor::copyXmlToBinary (*document, state);
              return state;
          },
          "The unsaved script that was running did not run again: the MIDI processor is switched off." },
        { "the running script's file is gone",
          []
          {
              const auto file = CleanSettingsFolder::folder().getChildFile ("Gone.js");
              EXPECT_TRUE (file.getParentDirectory().createDirectory());
              {
                  PluginProjectAudioProcessor p;
                  EXPECT_TRUE (QvoMidiJSProcessor::writeScriptFile (juce::URL (file), volumeScript()));
                  EXPECT_TRUE (p.scriptProcessor->loadScriptFile (juce::URL (file), false));
                  EXPECT_TRUE (switchOn (p));
              }
              EXPECT_TRUE (file.deleteFile());
              return juce::MemoryBlock();
          },
          "The script that was running, " + juce::URL (CleanSettingsFolder::folder().getChildFile ("Gone.js")).toString (false)
              + ", could not be loaded: the MIDI processor is switched off." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        CleanSettingsFolder clean;
        const auto state = c.prepare();

        PluginProjectAudioProcessor q;
        if (state.getSize() > 0)
            restore (q, state);

        EXPECT_FALSE (q.scriptProcessorEnabled.load());
        EXPECT_EQ (q.getGlobalSetting ("MidiProcessor_Enable", "0"), "0");
        EXPECT_TRUE (q.scriptProcessor->getConsoleText().contains (c.console)) << q.scriptProcessor->getConsoleText();
        EXPECT_TRUE (q.scriptProcessor->getDirectives().empty());
    }
}
