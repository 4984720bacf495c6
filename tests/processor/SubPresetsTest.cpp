/*
 * Tests the sub-presets, which are named sets of one control group's values (rotary or reverb)
 * kept in XML files in the settings folder. Constructing a processor installs the factory files.
 * The processor stores and applies sub-presets through its parameters, and `SubPresets` reads,
 * lists and deletes them straight from the files. The fixture empties the settings folder around
 * every test, so each processor built here meets either no files or only the files the test wrote.
 */
#include "core/ControlTable.h"
#include "core/ControlNormalising.h"
#include "processor/PluginProcessor.h"
#include "processor/SettingsLocation.h"
#include "processor/SubPresets.h"

#include <gtest/gtest.h>

namespace
{
struct SubPresetFixture : ::testing::Test
{
    // Deleting before the test makes construction install fresh factory files; deleting afterwards
    // keeps one test's files from reaching the next.
    SubPresetFixture() { settings().deleteRecursively(); }
    ~SubPresetFixture() override { settings().deleteRecursively(); }

    static juce::File settings() { return juce::File (SettingsLocation::settingsFolderPath()); }
    static juce::File rotaryFile() { return settings().getChildFile ("ROT_Presets.xml"); }
    static juce::File reverbFile() { return settings().getChildFile ("REV_Presets.xml"); }

    // Looks a parameter up by the control id's row index, which relies on `getParameters()`
    // following the control table's order; the result is the normalised 0..1 value.
    static float value (PluginProjectAudioProcessor& p, const char* id)
    {
        return p.getParameters()[findControlIndex (id)]->getValue();
    }
    static void set (PluginProjectAudioProcessor& p, const char* id, float normalised)
    {
        p.getParameters()[findControlIndex (id)]->setValueNotifyingHost (normalised);
    }
};
} // namespace

TEST_F (SubPresetFixture, GroupsHoldTheirControls)
{
    auto& rotary = SubPresets::rotarySubPresetIds();
    EXPECT_EQ (rotary.size(), 25);
    EXPECT_TRUE (rotary.contains ("sld_RotarySwitch"));
    EXPECT_TRUE (rotary.contains ("sld_AmpSelection"));
    // The on/off and brake switches are left out of the rotary group, so they are not among its 25
    // stored entries.
    EXPECT_FALSE (rotary.contains ("btn_RotaryOnOff"));
    EXPECT_FALSE (rotary.contains ("btn_RotaryBrake"));

    auto& reverb = SubPresets::reverbSubPresetIds();
    EXPECT_EQ (reverb.size(), 7);
    // `sld_Reverb` is outside the reverb group, which is why applying "Reset" to the reverb group
    // later leaves its 0.7 untouched.
    EXPECT_FALSE (reverb.contains ("sld_Reverb"));
}

TEST_F (SubPresetFixture, FirstStartInstallsTheFactoryFilesOnceWithCrLf)
{
    { PluginProjectAudioProcessor p; }

    ASSERT_TRUE (rotaryFile().existsAsFile());
    ASSERT_TRUE (reverbFile().existsAsFile());
    const auto rotaryText = rotaryFile().loadFileAsString();
    EXPECT_TRUE (rotaryText.contains ("\r\n"));
    // Once every CRLF pair is removed, any remaining '\n' would be a line ending in a bare LF.
    EXPECT_FALSE (rotaryText.replace ("\r\n", "").containsChar ('\n')) << "every line ends with CRLF";

    const auto folder = SettingsLocation::settingsFolderPath();
    EXPECT_EQ (SubPresets::getSubPresetNames (folder, "ROT_Presets.xml"),
               juce::StringArray ({ "Studio 147", "Studio 122", "Old 147", "Old V1", "Close mikes", "Far mikes" }));
    EXPECT_EQ (SubPresets::getSubPresetNames (folder, "REV_Presets.xml"),
               juce::StringArray ({ "Studio", "Abbey echo chamber", "Small room", "Stone room", "Tile room", "Arena", "Tunnel" }));
    // Every factory sub-preset is complete: 25 entries for rotary and 7 for reverb, matching the
    // group sizes checked above.
    for (auto& name : SubPresets::getSubPresetNames (folder, "ROT_Presets.xml"))
        EXPECT_EQ (SubPresets::readSubPreset (folder, "ROT_Presets.xml", name).size(), 25u) << name;
    for (auto& name : SubPresets::getSubPresetNames (folder, "REV_Presets.xml"))
        EXPECT_EQ (SubPresets::readSubPreset (folder, "REV_Presets.xml", name).size(), 7u) << name;

    // An existing file is never replaced; a deleted one comes back at the next start.
    rotaryFile().replaceWithText ("mine");
    // The rotary file now holds plain text that is not XML, yet the next construction keeps it;
    // only the missing reverb file is written again.
    reverbFile().deleteFile();
    { PluginProjectAudioProcessor p; }
    EXPECT_EQ (rotaryFile().loadFileAsString(), juce::String ("mine"));
    EXPECT_TRUE (reverbFile().existsAsFile());
}

TEST_F (SubPresetFixture, StoreRecallAndStoreAgainInPlace)
{
    PluginProjectAudioProcessor p;
    const auto folder = p.settingsFolder;

    set (p, "sld_RotaryHornFast", 0.559f);
    set (p, "sld_AmpSelection", 2.0f / 3.0f);
    p.storeSubPreset (SubPresets::rotary, "Mine");

    auto root = juce::parseXML (rotaryFile());
    ASSERT_NE (root, nullptr);
    // A new name is appended after the six factory presets, so it is the last child element.
    auto* mine = root->getChildElement (root->getNumChildElements() - 1);
    EXPECT_EQ (mine->getStringAttribute ("Name"), juce::String ("Mine"));
    EXPECT_EQ (mine->getNumChildElements(), 25);
    // Entries follow the group's own order, which begins with `btn_RotaryFrontStop`.
    EXPECT_EQ (mine->getChildElement (0)->getStringAttribute ("Name"), juce::String ("btn_RotaryFrontStop"));
    EXPECT_EQ (SubPresets::readSubPreset (folder, "ROT_Presets.xml", "Mine").at ("sld_RotaryHornFast"), juce::String ("0.559"));
    // Rotary values are written as the normalised float in text: 2/3 comes out as "0.666667", and
    // 0.559 keeps no trailing zeros.
    EXPECT_EQ (SubPresets::readSubPreset (folder, "ROT_Presets.xml", "Mine").at ("sld_AmpSelection"), juce::String ("0.666667"));

    const int positionBefore = SubPresets::getSubPresetNames (folder, "ROT_Presets.xml").indexOf ("Mine");
    set (p, "sld_RotaryHornFast", 0.1f);
    p.storeSubPreset (SubPresets::rotary, "Mine");
    EXPECT_EQ (SubPresets::getSubPresetNames (folder, "ROT_Presets.xml").indexOf ("Mine"), positionBefore);
    // Storing under an existing name rewrites that preset where it stands: its position does not
    // change and the count stays at 6 factory presets plus "Mine".
    EXPECT_EQ (SubPresets::getSubPresetNames (folder, "ROT_Presets.xml").size(), 7);

    set (p, "sld_RotaryHornFast", 0.9f);
    p.applySubPreset (SubPresets::rotary, "Mine");
    // Applying writes the stored 0.1 back over the 0.9 set just before.
    EXPECT_FLOAT_EQ (value (p, "sld_RotaryHornFast"), 0.1f);

    // Reverb values are stored as value texts.
    set (p, "sld_DigitalReverbDecay", 0.5f);
    p.storeSubPreset (SubPresets::reverb, "Hall");
    // Reverb entries hold the parameter's value text, so a normalised 0.5 is stored as "0.500".
    EXPECT_EQ (SubPresets::readSubPreset (folder, "REV_Presets.xml", "Hall").at ("sld_DigitalReverbDecay"), juce::String ("0.500"));
}

TEST_F (SubPresetFixture, ResetIsReservedAndRestoresDefaults)
{
    PluginProjectAudioProcessor p;
    const auto before = rotaryFile().loadFileAsString();
    p.storeSubPreset (SubPresets::rotary, "Reset");
    // Neither the reserved name "Reset" nor a group number the processor does not know writes
    // anything, so the file text stays byte-for-byte the same.
    p.storeSubPreset (7, "Anything");
    EXPECT_EQ (rotaryFile().loadFileAsString(), before);

    set (p, "sld_RotarySwitch", 1.0f);
    set (p, "btn_RotaryFrontStop", 0.0f);
    set (p, "sld_AmpSelection", 1.0f);
    // Applying "Reset" restores the group's defaults: the switch goes back to 0, the front stop to
    // 1 and the amp selection to 0.
    p.applySubPreset (SubPresets::rotary, "Reset");
    EXPECT_EQ (value (p, "sld_RotarySwitch"), 0.0f);
    EXPECT_EQ (value (p, "btn_RotaryFrontStop"), 1.0f);
    EXPECT_EQ (value (p, "sld_AmpSelection"), 0.0f);

    set (p, "sld_DigitalReverbPreDelay", 0.9f);
    set (p, "sld_Reverb", 0.7f);
    p.applySubPreset (SubPresets::reverb, "Reset");
    EXPECT_FLOAT_EQ (value (p, "sld_DigitalReverbPreDelay"), 0.2f);
    EXPECT_FLOAT_EQ (value (p, "sld_Reverb"), 0.7f);
}

TEST_F (SubPresetFixture, HandWrittenFiles)
{
    PluginProjectAudioProcessor p;
    const auto folder = p.settingsFolder;
    // The root tag differs in case from the file name, one control appears twice, one name is not
    // a control, one entry has a different tag and a non-numeric value, one value lies outside
    // 0..1, and one element is tagged `preset` in lower case.
    rotaryFile().replaceWithText ("<ROT_PRESETS.XML>"
                                  "<Preset Name=\"Twice\"><Parameter Name=\"sld_RotaryBalance\" Value=\"0.25\"/>"
                                  "<Parameter Name=\"sld_RotaryBalance\" Value=\"0.75\"/>"
                                  "<Parameter Name=\"not_a_control\" Value=\"1\"/>"
                                  "<Other Name=\"sld_RotaryCabinet\" Value=\"abc\"/>"
                                  "<Parameter Name=\"sld_RotaryNoises\" Value=\"7\"/></Preset>"
                                  "<preset Name=\"lower\"/></ROT_PRESETS.XML>");

    // Only elements tagged exactly `Preset` are listed, so "lower" does not show up.
    EXPECT_EQ (SubPresets::getSubPresetNames (folder, "ROT_Presets.xml"), juce::StringArray ({ "Twice" }));

    set (p, "sld_RotaryCabinet", 0.5f);
    p.applySubPreset (SubPresets::rotary, "Twice");
    EXPECT_FLOAT_EQ (value (p, "sld_RotaryBalance"), 0.25f) << "the first value wins";
    EXPECT_EQ (value (p, "sld_RotaryCabinet"), 0.0f) << "any child counts; no number reads as 0";
    EXPECT_EQ (value (p, "sld_RotaryNoises"), 1.0f) << "outside values are clamped";

    const auto before = rotaryFile().loadFileAsString();
    // An unknown name is a no-op for both applying and deleting, and the file text stays
    // unchanged.
    p.applySubPreset (SubPresets::rotary, "Nothing");
    SubPresets::deleteSubPreset (folder, "ROT_Presets.xml", "Nothing");
    EXPECT_EQ (rotaryFile().loadFileAsString(), before);

    SubPresets::deleteSubPreset (folder, "ROT_Presets.xml", "lower");
    SubPresets::deleteSubPreset (folder, "ROT_Presets.xml", "Twice");
    EXPECT_TRUE (SubPresets::getSubPresetNames (folder, "ROT_Presets.xml").isEmpty());
    auto root = juce::parseXML (rotaryFile());
    ASSERT_NE (root, nullptr);
    // Zero children remain, so deleting "lower" removed that element too, even though the name
    // listing skips it.
    EXPECT_EQ (root->getNumChildElements(), 0);

    // A file that does not parse is replaced by a new document holding the stored preset.
    rotaryFile().replaceWithText ("<<<");
    p.storeSubPreset (SubPresets::rotary, "Fresh");
    EXPECT_EQ (SubPresets::getSubPresetNames (folder, "ROT_Presets.xml"), juce::StringArray ({ "Fresh" }));
}

TEST_F (SubPresetFixture, StoringIntoADamagedFileKeepsItAsideAndReportsIt)
{
    settings().createDirectory();
    // The root and Preset elements are never closed, so the file does not parse.
    const juce::String damaged ("<ROT_Presets.xml><Preset Name=\"Mine\"><Parameter Name=\"sld_RotaryHornSlow\" Value=\"0.3\"/>");
    ASSERT_TRUE (rotaryFile().replaceWithText (damaged));

    PluginProjectAudioProcessor p;
    // Clears any reports left over from construction, so the next call counts only what storing
    // produced.
    p.takeRecoveryReports();
    p.storeSubPreset (SubPresets::rotary, "New One");

    // The user's other sub-presets are kept aside, not wiped; the new one starts a file.
    const auto aside = settings().getChildFile ("ROT_Presets.xml.unreadable");
    ASSERT_TRUE (aside.existsAsFile());
    // The damaged text is moved aside unchanged under the `.unreadable` suffix, and the new file
    // holds only the preset just stored.
    EXPECT_EQ (aside.loadFileAsString(), damaged);
    EXPECT_EQ (SubPresets::getSubPresetNames (settings().getFullPathName(), SubPresets::rotaryFileName),
               juce::StringArray ("New One"));

    // Reported where the editor shows it, naming the kept file.
    const auto reports = p.takeRecoveryReports();
    // Exactly one report is made, and it names the path of the kept file so the user can find it.
    ASSERT_EQ (reports.size(), 1);
    EXPECT_TRUE (reports[0].contains (aside.getFullPathName()));

    // A readable file is written in place, with nothing to report.
    p.storeSubPreset (SubPresets::rotary, "Second");
    // Storing into a readable file adds to it in place, so no report is made and two names are
    // listed.
    EXPECT_TRUE (p.takeRecoveryReports().isEmpty());
    EXPECT_EQ (SubPresets::getSubPresetNames (settings().getFullPathName(), SubPresets::rotaryFileName).size(), 2);
}

TEST_F (SubPresetFixture, TableDefaultsInControlUnitsReachTheHostAsNormalisedValues)
{
    PluginProjectAudioProcessor p;

    // The rows whose default in control units is not its own 0..1 value: a default
    // handed to the host unconverted would land elsewhere on them.
    juce::StringArray differing;
    for (const auto& row : controlInfoTable)
        if (std::abs (row.defaultValue - normalisedDefault (row)) > 1.0e-3f)
            differing.add (row.id);
    // Makes sure the set is not empty, so the loops below test something.
    ASSERT_TRUE (differing.contains ("cmb_UpperOctave"));

    for (const auto& id : differing)
        set (p, id.toRawUTF8(), normalisedDefault (controlInfoTable[(size_t) findControlIndex (id)]) < 0.5f ? 1.0f : 0.0f);

    SubPresets::applyTableDefaults (differing, p.getParameters());

    for (const auto& id : differing)
    {
        const auto& row = controlInfoTable[(size_t) findControlIndex (id)];
        EXPECT_NEAR (value (p, id.toRawUTF8()), normalisedDefault (row), 1.0e-5f) << id;
        // Converting back to control units must land within 0.1% of the control's range from the
        // table default.
        EXPECT_NEAR (normalisedToControlValue (id, value (p, id.toRawUTF8())), row.defaultValue, 1.0e-3f * (row.maxValue - row.minValue)) << id;
    }
}
