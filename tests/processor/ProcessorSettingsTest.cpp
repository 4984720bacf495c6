/*
 * Tests of the global settings store and of the host log window. They cover the files a fresh
 * folder receives, defaults that are never written, clamped tuning, the atomic mirrors of stored
 * values, the log window being created only when "log" is "1", unreadable files being moved aside
 * with reports handed out once, and the delayed save. Several tests use two instances in turn
 * within one clean folder: the first saves its settings when it is destroyed, and the second reads
 * them back at construction.
 */
#include "engine/chain/OrganSignalChain.h"
#include "ProcessorSupport.h"
#include "widgets/QvoHostLoggerWindow.h"

#include <gtest/gtest.h>

#include <thread>

TEST (ProcessorSettings, FreshAccountCreatesTheSettingsFolderAndFiles)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    EXPECT_TRUE (CleanSettingsFolder::globals().existsAsFile());
    EXPECT_TRUE (CleanSettingsFolder::folder().getChildFile ("ROT_Presets.xml").existsAsFile());
    EXPECT_TRUE (CleanSettingsFolder::folder().getChildFile ("REV_Presets.xml").existsAsFile());
    EXPECT_TRUE (p.settingsFolder.endsWith ("/.config/Velstrand/ZW6-II/"));
    EXPECT_EQ (p.presetFolder, p.settingsFolder);
}

TEST (ProcessorSettings, DefaultsAreNotStored)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    // Reading an unset key returns the given default without storing it, so the saved file holds
    // no RemotePort.
    EXPECT_EQ (p.getGlobalSetting ("RemotePort", "64127"), juce::String ("64127"));
    p.settingsFile->saveIfNeeded();
    EXPECT_FALSE (CleanSettingsFolder::globals().loadFileAsString().contains ("RemotePort"));

    // An empty key is ignored and stores nothing.
    p.setGlobalSetting ("", "x");
    EXPECT_EQ (p.settingsFile->getAllProperties().size(), 0);
}

TEST (ProcessorSettings, TuningLimits)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    EXPECT_EQ (p.tuningFrequency.load(), 440.0f);

    const std::pair<const char*, float> cases[] = { { "1", 430 }, { "21", 450 }, { "30", 450 }, { "0", 430 },
                                                    { "11", 440 }, { "abc", 430 }, { "15Hz", 444 },
                                                    // Held to the range before any arithmetic: nothing overflows.
                                                    { "2147483647", 450 }, { "2147483648", 450 }, { "-2147483648", 430 },
                                                    { "99999999999999999999", 450 }, { "-7", 430 } };
    // The table fits hz = 429 + n, with n held to 1..21. Text is read by its leading digits, so
    // "15Hz" is 15 → 444, while "abc" is 0 and is held up to 1 → 430. The engine's tuning follows
    // the mirror at once.
    for (auto& [text, hz] : cases)
    {
        p.setGlobalSetting ("GlobalTuning", text);
        EXPECT_EQ (p.tuningFrequency.load(), hz) << text;
        EXPECT_EQ (p.signalChain->engine.getTuning(), hz) << text;
    }

    // The stored value read at the next start is held the same way.
    p.setGlobalSetting ("GlobalTuning", "2147483647");
    p.settingsFile->saveIfNeeded();
    PluginProjectAudioProcessor next;
    EXPECT_EQ (next.tuningFrequency.load(), 450.0f);
}

TEST (ProcessorSettings, MirrorsFollowStoredValues)
{
    CleanSettingsFolder clean;
    {
        PluginProjectAudioProcessor p;
        // Controllers are received by default. Because only the text "1" counts as true, storing
        // "true" turns them off.
        EXPECT_TRUE (p.receiveControllers.load());
        p.setGlobalSetting ("ReceiveMidiCC", "true");
        EXPECT_FALSE (p.receiveControllers.load()) << "only \"1\" is true";
        p.setGlobalSetting ("MidiChannelUpper", "5");
        p.setGlobalSetting ("SustainPedalFunction", "7");
        p.setGlobalSetting ("UseAftertouch", "1");
        EXPECT_EQ (p.upperMidiChannel.load(), 5);
        EXPECT_EQ (p.sustainPedalFunction.load(), 7);
        EXPECT_TRUE (p.useAftertouch.load());
    } // saved at destruction

    PluginProjectAudioProcessor again;
    EXPECT_EQ (again.upperMidiChannel.load(), 5);
    // The lower channel was never set, so 2 here is its default.
    EXPECT_EQ (again.lowerMidiChannel.load(), 2);
    EXPECT_EQ (again.sustainPedalFunction.load(), 7);
    EXPECT_TRUE (again.useAftertouch.load());
    EXPECT_FALSE (again.receiveControllers.load());
}

TEST (ProcessorSettings, LogWindowOnlyWhenAskedFor)
{
    CleanSettingsFolder clean;
    {
        PluginProjectAudioProcessor p;
        // The window is created only at construction and only when "log" is stored as "1". Setting
        // the key here takes effect in the next instance.
        EXPECT_EQ (p.hostLogger, nullptr);
        p.setGlobalSetting ("log", "1");
    }

    PluginProjectAudioProcessor p;
    ASSERT_NE (p.hostLogger, nullptr);
    p.prepareToPlay (44100.0, 512);
    p.releaseResources();
    // timerCallback moves the queued lines into the window's text; calling it directly avoids
    // waiting for the timer.
    p.hostLogger->timerCallback();

    const auto lines = juce::StringArray::fromLines (p.hostLogger->getText().trimEnd());
    ASSERT_GE (lines.size(), 4);
    EXPECT_EQ (lines[0], juce::String ("Constructor"));
    EXPECT_TRUE (lines.contains ("prepareToPlay(44100, 512)"));
    EXPECT_TRUE (lines.contains ("Processing is RealTime"));
    EXPECT_TRUE (lines.contains ("releaseResources()"));

    // The change is logged with the parameter index and value, here index 0 at 0.75.
    parameterOf (p, "sld_Volume").setValueNotifyingHost (0.75f);
    p.hostLogger->timerCallback();
    EXPECT_TRUE (p.hostLogger->getText().contains ("parameterValueChanged(0, 0.75)"));

    // Blocks play only between a preparation and releaseResources.
    p.prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> block (2, 64);
    juce::MidiBuffer midi;
    // A controller message and a program change, each logged in its own line format.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 0);
    midi.addEvent (juce::MidiMessage::programChange (1, 5), 1);
    p.processBlock (block, midi);
    juce::MemoryBlock state;
    p.getStateInformation (state);
    p.hostLogger->timerCallback();
    const auto text = p.hostLogger->getText();
    EXPECT_TRUE (text.contains ("Received MIDI CC# 7 Value = 100\n"));
    EXPECT_TRUE (text.contains ("Received MIDI PC# 5\n"));
    EXPECT_TRUE (text.contains ("getStateInformation()\n"));
}

TEST (HostLogWindow, LinesArriveTogetherInOrderAndTheWindowStays)
{
    QvoHostLoggerWindow window ("ZW6-II", juce::Colours::black);
    // Appended lines are queued and reach the text only on timerCallback, in the order they were
    // added.
    window.appendLine ("one");
    window.appendLine (juce::String ("two"));
    EXPECT_TRUE (window.getText().isEmpty());
    window.timerCallback();
    EXPECT_EQ (window.getText(), juce::String ("one\ntwo\n"));

    // Pressing close leaves the window visible.
    window.closeButtonPressed();
    EXPECT_TRUE (window.isVisible());

    // Five lines beyond maxPendingLines are dropped and counted. After the flush the text holds
    // "one", "two" and maxPendingLines copies of "x".
    for (int i = 0; i < QvoHostLoggerWindow::maxPendingLines + 5; ++i)
        window.appendLine ("x");
    EXPECT_EQ (window.getNumDroppedLines(), 5);
    window.timerCallback();
    EXPECT_EQ (juce::StringArray::fromLines (window.getText().trimEnd()).size(), 2 + QvoHostLoggerWindow::maxPendingLines);
}

TEST (HostLogWindow, WritersOnManyThreadsLoseNothing)
{
    QvoHostLoggerWindow window ("ZW6-II", juce::Colours::black);
    std::atomic<int> finished { 0 };
    std::vector<std::thread> writers;
    // Four writers append 200 lines each, 800 in total, while the loop below flushes at the same
    // time. No line may be dropped, and each writer's order is checked on its 10th and 11th lines.
    for (int t = 0; t < 4; ++t)
        writers.emplace_back ([&window, &finished, t]
        {
            for (int i = 0; i < 200; ++i)
            {
                char line[32];
                std::snprintf (line, sizeof (line), "w%d-%d", t, i);
                window.appendLine (line);
            }
            ++finished;
        });

    while (finished < 4)
        window.timerCallback();   // takes lines while the writers append
    for (auto& w : writers)
        w.join();
    // Picks up lines appended after the last flush inside the loop.
    window.timerCallback();

    auto lines = juce::StringArray::fromLines (window.getText().trimEnd());
    EXPECT_EQ (lines.size(), 800);
    EXPECT_EQ (window.getNumDroppedLines(), 0);
    for (int t = 0; t < 4; ++t)
        EXPECT_LT (lines.indexOf ("w" + juce::String (t) + "-10"), lines.indexOf ("w" + juce::String (t) + "-11"));
}

TEST (ProcessorSettings, AnUnreadableSettingsFileIsKeptAside)
{
    CleanSettingsFolder clean;
    CleanSettingsFolder::folder().createDirectory();
    // A truncated file cannot be read. The processor starts from defaults, sets settingsProblem,
    // moves the file aside unchanged as ZW6-II.globals.unreadable, and hands out one report naming
    // it.
    CleanSettingsFolder::globals().replaceWithText ("<PROPERTIES><VALUE name=");
    {
        PluginProjectAudioProcessor p;
        EXPECT_TRUE (p.settingsProblem.isNotEmpty());
        EXPECT_EQ (p.upperMidiChannel.load(), 1) << "defaults";
        // The "log" key went with the unreadable file: the editor's dialog is where the
        // user learns of it, naming the kept file.
        const auto reports = p.takeRecoveryReports();
        ASSERT_EQ (reports.size(), 1);
        EXPECT_TRUE (reports[0].contains (CleanSettingsFolder::folder().getChildFile ("ZW6-II.globals.unreadable").getFullPathName()));
        // Saved into a new globals file when the instance is destroyed, so the next instance reads
        // 4 with no problem and no report.
        p.setGlobalSetting ("MidiChannelUpper", "4");
    }
    const auto aside = CleanSettingsFolder::folder().getChildFile ("ZW6-II.globals.unreadable");
    ASSERT_TRUE (aside.existsAsFile());
    EXPECT_EQ (aside.loadFileAsString(), juce::String ("<PROPERTIES><VALUE name="));

    PluginProjectAudioProcessor again;
    EXPECT_TRUE (again.settingsProblem.isEmpty());
    EXPECT_TRUE (again.takeRecoveryReports().isEmpty());
    EXPECT_EQ (again.upperMidiChannel.load(), 4);
}

TEST (ProcessorSettings, ChangesAreSavedAfterTheDelay)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    // The change is not written at once; the check keeps pumping messages for up to 30 seconds
    // while it waits for the file.
    p.setGlobalSetting ("EnableOpenGL", "1");
    EXPECT_FALSE (CleanSettingsFolder::globals().loadFileAsString().contains ("EnableOpenGL")) << "not at once";
    // The file is written about three seconds after the change.
    EXPECT_TRUE (MessagePump::until ([] { return CleanSettingsFolder::globals().loadFileAsString().contains ("EnableOpenGL"); }, 30000))
        << "the change saved, in 30 s";
}

TEST (ProcessorSettings, ABankAndAMapMovedAsideAtStartUpAreReportedInTheLogAndToTheEditor)
{
    CleanSettingsFolder clean;
    {
        PluginProjectAudioProcessor p;
        // Stored so that the next instance creates the log window.
        p.setGlobalSetting ("log", "1");
    }
    const auto folder = CleanSettingsFolder::folder();
    // The bank and the MIDI map are replaced with truncated XML, and the bank's backup is deleted
    // so that no copy of it is left beside it.
    ASSERT_TRUE (folder.getChildFile ("ZW6II.programs").replaceWithText ("<ZW6II><Program ID="));
    folder.getChildFile ("ZW6II.programs.bak").deleteFile();
    ASSERT_TRUE (folder.getChildFile ("ZW6-II.midimap").replaceWithText ("<MIDIMAP><PARAM"));

    PluginProjectAudioProcessor p;
    ASSERT_NE (p.hostLogger, nullptr);
    p.hostLogger->timerCallback();
    const auto log = p.hostLogger->getText();
    const auto reports = p.takeRecoveryReports().joinIntoString ("\n");

    for (const auto* kept : { "ZW6II.programs.unreadable", "ZW6-II.midimap.unreadable" })
    {
        const auto file = folder.getChildFile (kept);
        ASSERT_TRUE (file.existsAsFile()) << kept;
        EXPECT_TRUE (log.contains (file.getFullPathName())) << kept;
        EXPECT_TRUE (reports.contains (file.getFullPathName())) << kept;
    }

    // takeRecoveryReports empties the list, so a second call returns nothing.
    EXPECT_TRUE (p.takeRecoveryReports().isEmpty()) << "each report is shown once";
}
