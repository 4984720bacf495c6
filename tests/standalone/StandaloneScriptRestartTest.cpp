// The standalone program quits with a script switched on that was never saved, and starts
// again: its holder restores the organ's state from the program's settings file right
// after it made the processor, and the script is back in its tab, switched on and running.

#include "miditools/scripts/QvoMidiJSProcessor.h"
#include "processor/PluginProcessor.h"
#include "standalone/StandalonePluginHolder.h"
#include "support/XErrors.h"
#include "tests/processor/ProcessorSupport.h"

#include <gtest/gtest.h>

TEST (StandaloneScriptRestart, AScriptSwitchedOnAndNeverSavedRunsAgainAfterTheProgramStartsAgain)
{
    ignoreXErrors();
    CleanSettingsFolder clean;
    const auto folder = juce::File::createTempFile ("standalone-script-restart");
    ASSERT_TRUE (folder.createDirectory());
    juce::PropertiesFile::Options options;
    options.applicationName = "ZW6-II";
    options.filenameSuffix = ".settings";
    const auto settingsFile = folder.getChildFile ("ZW6-II.settings");
    const juce::String typed ("ZW6.fromCC(20).toCC(7); // never saved");

    {
        juce::PropertiesFile settings (settingsFile, options);
        QvoStandalone::StandalonePluginHolder holder (&settings, false);
        auto& processor = *dynamic_cast<PluginProjectAudioProcessor*> (holder.getProcessor());

        // What the ENABLED switch does with the script typed into the empty tab.
        processor.scriptProcessor->getTab (0)->document.insertText (0, typed);
        processor.setGlobalSetting ("MidiProcessor_Enable", "1");
        ASSERT_TRUE (processor.scriptProcessor->runScript());
        processor.setGlobalSetting ("MidiProcessor_Script", processor.scriptProcessor->lastScriptFile.toString (false));

        // Quitting: the window's holder keeps the state in the settings file.
        holder.savePluginState();
        ASSERT_TRUE (settings.saveIfNeeded());
    }

    juce::PropertiesFile settings (settingsFile, options);
    QvoStandalone::StandalonePluginHolder holder (&settings, false);
    auto& processor = *dynamic_cast<PluginProjectAudioProcessor*> (holder.getProcessor());
    auto& scripts = *processor.scriptProcessor;

    EXPECT_TRUE (processor.scriptProcessorEnabled.load());
    EXPECT_EQ (processor.getGlobalSetting ("MidiProcessor_Enable", "0"), "1");
    ASSERT_EQ (scripts.getDirectives().size(), 1u) << scripts.getConsoleText();
    EXPECT_EQ (scripts.getDirectives()[0].targetController, 7);
    ASSERT_EQ (scripts.getNumTabs(), 1);
    EXPECT_EQ (scripts.getTab (0)->document.getAllContent(), typed);
    EXPECT_TRUE (scripts.hasUnsavedChanges (0));

    folder.deleteRecursively();
}
