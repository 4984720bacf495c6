/*
 * Checks the static control table and its lookup helpers against fixed expectations. The tests
 * cover row kinds by id prefix, how each row's MIDI controller is assigned, uniqueness, a set of
 * sample rows, exact lookup by id, the normalised/control value mapping, the legacy alias table
 * and the shared strings. Each test walks controlInfoTable directly or goes through
 * findControlIndex, normalisedToControlValue, controlValueToNormalised or the alias finders.
 * Adding, removing or reordering a row therefore changes several counts and indexes here at once.
 */
#include "core/ControlTable.h"

#include <gtest/gtest.h>

#include <set>

TEST (ControlTable, RowKindsAndCounts)
{
    // The prefix counts add up to 147 (119 + 18 + 10), and so do the controller counts (58 + 81 +
    // 8).
    int sliders = 0, buttons = 0, choices = 0, discrete = 0;
    int assigned = 0, unassigned = 0, neverMapped = 0;

    for (auto& row : controlInfoTable)
    {
        sliders += row.id.startsWith ("sld_");
        buttons += row.id.startsWith ("btn_");
        choices += row.id.startsWith ("cmb_");
        discrete += isDiscreteControl (row);

        // Only 0..127 counts as assigned and -1 as unassigned. A cc of any other value that is not
        // ccNeverMapped falls into no count and shows up as a shortfall in the totals.
        if (row.cc >= 0 && row.cc <= 127)
            ++assigned;
        else if (row.cc == -1)
            ++unassigned;
        else if (row.cc == ccNeverMapped)
            ++neverMapped;

        EXPECT_EQ (row.channel, 0) << row.id;
        EXPECT_EQ (row.midiMin, 0) << row.id;
        EXPECT_EQ (row.midiMax, 127) << row.id;
        EXPECT_TRUE (row.valueText.isEmpty()) << row.id;
        // No row may start out reversed, latched or locked.
        EXPECT_FALSE (row.reversed || row.latched || row.locked) << row.id;
        EXPECT_GE (row.defaultValue, row.minValue) << row.id;
        EXPECT_LE (row.defaultValue, row.maxValue) << row.id;

        // Only continuous rows are held to 0..1. Discrete rows keep their own ranges, such as
        // 48..84 for cmb_SplitNote.
        if (! isDiscreteControl (row))
        {
            EXPECT_EQ (row.minValue, 0.0f) << row.id;
            EXPECT_EQ (row.maxValue, 1.0f) << row.id;
        }
    }

    EXPECT_EQ (sliders, 119);
    EXPECT_EQ (buttons, 18);
    EXPECT_EQ (choices, 10);
    EXPECT_EQ (discrete, 30);
    EXPECT_EQ (assigned, 58);
    EXPECT_EQ (unassigned, 81);
    EXPECT_EQ (neverMapped, 8);
}

TEST (ControlTable, IdsNamesAndControllersAreUnique)
{
    std::set<juce::String> ids, names;
    std::set<int> controllers;

    for (auto& row : controlInfoTable)
    {
        EXPECT_TRUE (ids.insert (row.id).second) << row.id;
        EXPECT_TRUE (names.insert (row.name).second) << row.name;
        // Uniqueness is only checked for real controller numbers, so -1 and ccNeverMapped may
        // repeat across rows.
        if (row.cc >= 0 && row.cc <= 127)
        {
            EXPECT_TRUE (controllers.insert (row.cc).second) << row.id << " cc " << row.cc;
        }
    }
}

TEST (ControlTable, TheEightRowsThatNeverMap)
{
    std::set<juce::String> expected { "cmb_SplitNote", "cmb_Generator", "cmb_GeneratorShape", "cmb_ResistorWires",
                                      "btn_ComplexWheels", "btn_FoldbackOn16", "btn_OrganVersion1", "sld_AmpSelection" };
    std::set<juce::String> actual;
    for (auto& row : controlInfoTable)
        if (row.cc == ccNeverMapped)
            actual.insert (row.id);
    EXPECT_EQ (actual, expected);
}

TEST (ControlTable, TellingRows)
{
    // Fields are the table index, id, display name, default, minimum, maximum and cc. A cc of 128
    // is expected for rows in the never-map set.
    struct Expected { int index; const char* id; const char* name; float def, lo, hi; int cc; };
    const Expected rows[] = {
        { 0, "sld_Volume", "Volume", 0.5f, 0, 1, 7 },
        { 7, "sld_Reverb", "Reverb", 0.1f, 0, 1, 91 },
        { 9, "sld_db_up_b2", "Drawbar Upper B 5-1/3'", 1, 0, 1, 13 },
        { 53, "sld_VibratoChorus", "Vibrato/Chorus Selector", 5, 0, 5, 73 },
        { 55, "sld_RotarySwitch", "Rotary FX Speed Switch", 0, 0, 1, 1 },
        { 58, "cmb_SplitNote", "Split Note", 60, 48, 84, 128 },
        { 59, "cmb_UpperOctave", "Upper Octave", 0, -1, 1, -1 },
        { 63, "cmb_Generator", "Generator", 0, 0, 22, 128 },
        { 71, "cmb_PedalsToLower", "PedalsToLower", 0, 0, 2, -1 },
        { 84, "sld_PercSoftLevel", "Percussion Sotf Level", 0.5f, 0, 1, -1 },
        { 137, "cmb_LimiterRatio", "Limiter Ratio", 0, 0, 4, -1 },
        { 141, "sld_DigitalReverbPreDelay", "Digital Reverb Pre-Delay", 0.2f, 0, 1, -1 },
        { 145, "btn_OrganVersion1", "Use ZW6 v.1.4 organ engine", 0, 0, 1, 128 },
        { 146, "sld_AmpSelection", "Amp Selection", 0, 0, 3, 128 },
    };

    for (auto& e : rows)
    {
        auto& row = controlInfoTable[(size_t) e.index];
        EXPECT_EQ (row.id, juce::String (e.id)) << e.index;
        EXPECT_EQ (row.name, juce::String (e.name)) << e.index;
        EXPECT_FLOAT_EQ (row.defaultValue, e.def) << e.id;
        EXPECT_FLOAT_EQ (row.minValue, e.lo) << e.id;
        EXPECT_FLOAT_EQ (row.maxValue, e.hi) << e.id;
        EXPECT_EQ (row.cc, e.cc) << e.id;
    }
}

TEST (ControlTable, FindControlIndexIsExact)
{
    // Matching is exact: case-sensitive, with no trimming of spaces. Anything else, including an
    // empty id, gives -1.
    const std::pair<const char*, int> cases[] = {
        { "sld_Volume", 0 }, { "sld_AmpSelection", 146 }, { "cmb_Generator", 63 },
        { "", -1 }, { "SLD_VOLUME", -1 }, { "sld_Volume ", -1 }, { " sld_Volume", -1 }, { "sld_volume", -1 },
    };
    for (auto& [id, index] : cases)
        EXPECT_EQ (findControlIndex (id), index) << "'" << id << "'";
}

TEST (ControlTable, Conversions)
{
    // The mapping is linear over each row's range. cmb_SplitNote spans 48..84, so 0.5 gives 48 +
    // 0.5 * 36 = 66, and cmb_UpperOctave's 0 sits halfway along -1..1.
    EXPECT_FLOAT_EQ (normalisedToControlValue ("cmb_SplitNote", 0.5f), 66.0f);
    EXPECT_FLOAT_EQ (controlValueToNormalised ("cmb_UpperOctave", 0.0f), 0.5f);
    EXPECT_FLOAT_EQ (controlValueToNormalised ("sld_VibratoChorus", 5.0f), 1.0f);
    EXPECT_FLOAT_EQ (normalisedToControlValue ("sld_Reverb", 0.25f), 0.25f);
    EXPECT_FLOAT_EQ (normalisedToControlValue ("cmb_UpperOctave", 0.0f), -1.0f);
    EXPECT_FLOAT_EQ (normalisedToControlValue ("sld_AmpSelection", 1.0f), 3.0f);

    // Every row must round-trip its midpoint back to 0.5 within 1e-6, whether it is discrete or
    // continuous.
    for (auto& row : controlInfoTable)
    {
        const float mid = normalisedToControlValue (row.id, 0.5f);
        EXPECT_NEAR (controlValueToNormalised (row.id, mid), 0.5f, 1.0e-6f) << row.id;
    }
}

TEST (ControlTable, LegacyAliases)
{
    std::set<juce::String> legacyIds, controlIds;
    // Aliases map one-to-one: neither a legacy id nor a control id may appear twice, and each
    // target must exist in the table.
    for (auto& a : legacyParamAliasTable)
    {
        EXPECT_TRUE (legacyIds.insert (a.legacyId).second) << a.legacyId;
        EXPECT_TRUE (controlIds.insert (a.controlId).second) << a.controlId;
        EXPECT_GE (findControlIndex (a.controlId), 0) << a.controlId;
    }

    // Exactly these controls have no legacy alias. Any other row without one, or any of these
    // given one, fails the test.
    const std::set<juce::String> withoutAlias { "sld_MidFreq", "btn_RotaryBrake", "cmb_UpperOctave", "cmb_LowerOctave",
        "cmb_UpperPreset", "cmb_LowerPreset", "btn_RingModOnOff", "sld_RingModRate", "sld_RingModDepth", "sld_DelayLevel",
        "sld_DelayTime", "sld_DelayFeedback", "sld_DelayStereo", "btn_LimiterOnOff", "sld_LimiterInput",
        "sld_LimiterOutput", "sld_LimiterAttack", "sld_LimiterRelease", "cmb_LimiterRatio", "btn_OrganVersion1",
        "sld_AmpSelection" };

    std::set<juce::String> missing;
    for (auto& row : controlInfoTable)
        if (findLegacyAliasForControl (row.id) == nullptr)
            missing.insert (row.id);
    EXPECT_EQ (missing, withoutAlias);

    // The assert stops the test before a null result is dereferenced.
    ASSERT_NE (findLegacyAlias ("zw6_p28"), nullptr);
    EXPECT_STREQ (findLegacyAlias ("zw6_p28")->controlId, "cmb_Generator");
    EXPECT_STREQ (findLegacyAlias ("rot_dr")->controlId, "sld_Drive");
    EXPECT_STREQ (findLegacyAlias ("zw6_ua1")->shortName, "DB Upper A 5'1/3");
    EXPECT_EQ (findLegacyAlias ("zw6_p99"), nullptr);
}

TEST (ControlTable, SharedTexts)
{
    EXPECT_STREQ (errorMarker, "***ERROR***");
    // An empty base falls back to a default host. A given base, ending in a slash, gets the same
    // path appended.
    EXPECT_EQ (presetExchangeUrl ({}), juce::String ("https://zw6.invalid/Products/ZW6-2/cloud/cloud.asp"));
    EXPECT_EQ (presetExchangeUrl ("https://example.org/"),
               juce::String ("https://example.org/Products/ZW6-2/cloud/cloud.asp"));
}
