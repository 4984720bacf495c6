/*
 * Checks the global settings table three ways: its keys and defaults against a list written out
 * here, the settings page's controls against the table, and each applied key against what the
 * processor shows right after storing it and in a new instance. Each applied case runs in its own
 * CleanSettingsFolder scope, and its stored value reaches the next instance through the save at
 * destruction. The coverage loop ties the case list to each entry's mirror and reach, so a key
 * that gets applied without a case here fails.
 */
#include "engine/chain/OrganSignalChain.h"
#include "processor/GlobalSettingsTable.h"
#include "ProcessorSupport.h"
#include "services/QvoJuceAudioPlayer.h"
#include "ui/editor/SettingsControls.h"
#include "ui/editor/WindowSizes.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace
{
/** The keys and defaults that files on disk and users rely on, written out once more
    here so that a changed default in the table shows. */
const std::pair<const char*, const char*> documentedDefaults[] {
    { "MidiChannelUpper", "1" }, { "MidiChannelLower", "2" }, { "MidiChannelPedal", "3" },
    { "ReceiveMidiPC", "1" }, { "ReceiveMidiCC", "1" }, { "UseAftertouch", "0" },
    { "SustainPedalFunction", "1" }, { "SwellPedalCurve", "1" }, { "DbPresetOctave", "0" },
    { "SendCCsnapshot", "0" }, { "SessionRecorder", "0" }, { "MidiProcessor_Enable", "0" },
    { "MidiProcessor_Script", "" }, { "AudioPlayer_MMC", "1" }, { "AudioPlayer_AutoPlay", "1" },
    { "GlobalTuning", "11" }, { "RemoteInput", "0" }, { "RemotePort", "64127" }, { "log", "0" },
    { "EnableOpenGL", "0" }, { "WindowSize", "3" }, { "DrawbarViewType", "1" }, { "EnableBackgroundAudio", "0" },
};
}

TEST (GlobalSettingsTable, KeysAndDefaultsAreTheDocumentedOnes)
{
    for (const auto& [key, defaultText] : documentedDefaults)
    {
        // ASSERT rather than EXPECT, because the next lines dereference the entry and would crash
        // on a missing key.
        const auto* entry = GlobalSettingsTable::find (key);
        ASSERT_NE (entry, nullptr) << key;
        ASSERT_NE (entry->defaultText, nullptr) << key;
        EXPECT_STREQ (entry->defaultText, defaultText) << key;
    }

    // Keys are case-sensitive, each appears once, and a default is worked out when read
    // only where it is a folder of the user's.
    EXPECT_EQ (GlobalSettingsTable::find ("globaltuning"), nullptr);
    std::set<std::string> seen;
    for (const auto& entry : GlobalSettingsTable::entries())
    {
        // std::set::insert reports false in .second for a key it already holds, so the second copy
        // of a duplicated key is the one named.
        EXPECT_TRUE (seen.insert (entry.key).second) << entry.key;
        if (entry.defaultText == nullptr)
        {
            // lastScriptPath is the only entry allowed a null default; any other entry with a null
            // default fails here.
            EXPECT_STREQ (entry.key, "lastScriptPath");
        }
    }
    // Unlike find, which returns null for an unknown key, at throws std::logic_error.
    EXPECT_THROW (GlobalSettingsTable::at ("NoSuchSetting"), std::logic_error);
}

TEST (GlobalSettingsTable, EverySettingsPageControlWritesATableKeyWithItsDefault)
{
    // Pins the settings page at 17 rows, so adding or removing a control means changing this count
    // too.
    ASSERT_EQ (SettingsControls::rows().size(), 17u);
    for (const auto& row : SettingsControls::rows())
    {
        const auto* entry = GlobalSettingsTable::find (row.key);
        ASSERT_NE (entry, nullptr) << row.controlId;
        EXPECT_STREQ (row.defaultText, entry->defaultText) << row.controlId;
        // A control id must end with the key it writes, so an id ending in "GlobalTuning" may only
        // write GlobalTuning.
        EXPECT_TRUE (juce::String (row.controlId).endsWith (row.key)) << row.controlId;
    }

    EXPECT_STREQ (SettingsControls::drawbarViewDefault(), "1");
    // The WindowSize default text has to be defaultStep written as a decimal string; the
    // documented list above holds it at "3".
    EXPECT_STREQ (GlobalSettingsTable::at ("WindowSize").defaultText, juce::String (WindowSizes::defaultStep).toRawUTF8());
}

TEST (GlobalSettingsTable, EveryAppliedKeyReachesItsEffectWhenStoredAndAtTheNextStart)
{
    using Observe = std::function<juce::String (PluginProjectAudioProcessor&)>;
    // Turns a boolean reading into "on" or "off" so that every case compares strings.
    auto flag = [] (bool v) { return juce::String (v ? "on" : "off"); };

    // One stored value and three readings of the observer: on a new instance, right after storing,
    // and in the next instance.
    struct Case
    {
        const char* key;
        const char* value;
        Observe observe;
        const char* atDefault;
        const char* afterStore;
        const char* afterNextStart;
    };

    // GlobalTuning shows a derived value: the default "11" reads 440 in both the processor and the
    // engine, the stored "16" reads 445.
    const Case cases[] {
        { "MidiChannelUpper", "5", [] (auto& p) { return juce::String (p.upperMidiChannel.load()); }, "1", "5", "5" },
        { "MidiChannelLower", "6", [] (auto& p) { return juce::String (p.lowerMidiChannel.load()); }, "2", "6", "6" },
        { "MidiChannelPedal", "7", [] (auto& p) { return juce::String (p.pedalMidiChannel.load()); }, "3", "7", "7" },
        { "ReceiveMidiPC", "0", [&] (auto& p) { return flag (p.receiveProgramChanges); }, "on", "off", "off" },
        { "ReceiveMidiCC", "0", [&] (auto& p) { return flag (p.receiveControllers); }, "on", "off", "off" },
        { "UseAftertouch", "1", [&] (auto& p) { return flag (p.useAftertouch); }, "off", "on", "on" },
        { "SustainPedalFunction", "4", [] (auto& p) { return juce::String (p.sustainPedalFunction.load()); }, "1", "4", "4" },
        { "SwellPedalCurve", "3",
          [] (auto& p) { return juce::String (p.swellPedalCurve.load()) + "/" + juce::String (p.signalChain->swellCurve.load()); },
          "1/1", "3/3", "3/3" },
        { "DbPresetOctave", "1", [&] (auto& p) { return flag (p.drawbarPresetOctave); }, "off", "on", "on" },
        { "SendCCsnapshot", "1", [&] (auto& p) { return flag (p.sendControllerSnapshot); }, "off", "on", "on" },
        // Switched by the editor through its own operation; the stored value counts at start.
        { "SessionRecorder", "1", [&] (auto& p) { return flag (p.sessionRecorderOn); }, "off", "off", "on" },
        // On with no script file: a script that was never saved was running. It comes with
        // the organ's state, and the switch is on again only once it runs.
        { "MidiProcessor_Enable", "1", [&] (auto& p) { return flag (p.scriptProcessorEnabled); }, "off", "on", "off" },
        { "AudioPlayer_MMC", "0", [&] (auto& p) { return flag (p.audioPlayerMmc); }, "on", "off", "off" },
        { "AudioPlayer_AutoPlay", "0", [&] (auto& p) { return flag (p.audioPlayer->autoPlay); }, "on", "off", "off" },
        { "GlobalTuning", "16",
          [] (auto& p) { return juce::String (p.tuningFrequency.load()) + "/" + juce::String (p.signalChain->engine.getTuning()); },
          "440/440", "445/445", "445/445" },
    };

    // Every entry that is applied anywhere is among the cases.
    std::set<std::string> covered;
    for (const auto& c : cases)
        covered.insert (c.key);
    for (const auto& entry : GlobalSettingsTable::entries())
    {
        // A key counts as applied when it has a mirror or a reach other than nothing; covered is a
        // set, so the count is 1 when a case exists for the key and 0 when none does.
        if (entry.mirror != GlobalSettingsTable::Mirror::none || entry.reach != GlobalSettingsTable::Reach::nothing)
        {
            EXPECT_EQ (covered.count (entry.key), 1u) << entry.key << " is applied but not tested";
        }
    }

    for (const auto& c : cases)
    {
        // A fresh folder for each case keeps one case's stored value out of the next case's
        // defaults.
        CleanSettingsFolder clean;
        {
            PluginProjectAudioProcessor p;
            EXPECT_EQ (c.observe (p), juce::String (c.atDefault)) << c.key;
            // Applied at once: afterStore is read on the same instance, before any save.
            p.setGlobalSetting (c.key, c.value);
            EXPECT_EQ (c.observe (p), juce::String (c.afterStore)) << c.key;
        } // saved at destruction

        // Built after p's scope ends, so it reads the file p wrote when destroyed, still inside
        // the same clean folder.
        PluginProjectAudioProcessor next;
        EXPECT_EQ (c.observe (next), juce::String (c.afterNextStart)) << c.key;
    }
}
