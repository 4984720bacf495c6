// What the editor reads of the signal chain through the processor: the same values the
// chain holds, the display's values only when the chain's lock is free (never waiting),
// and the drawbar presets by manual and number, with anything out of range left alone.

#include "ProcessorSupport.h"

#include "engine/chain/OrganSignalChain.h"
#include "processor/DrawbarPresetKeys.h"

#include <gtest/gtest.h>

TEST (ProcessorChainReadings, TheDisplaysValuesComeOnlyWhileTheChainIsFree)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    p.prepareToPlay (44100.0, 256);
    auto& chain = *p.signalChain;

    const auto values = p.tryReadChainDisplayValues();
    ASSERT_TRUE (values.has_value());
    EXPECT_EQ (values->hornPosition, chain.getHornPosition());
    EXPECT_EQ (values->drumPosition, chain.getDrumPosition());
    EXPECT_EQ (values->limiterLevel, chain.getLimiterLevel());

    // A host replacing the chain holds its lock: the display goes without, at once.
    {
        const juce::SpinLock::ScopedLockType replacing (p.chainLock);
        EXPECT_FALSE (p.tryReadChainDisplayValues().has_value());
    }
    EXPECT_TRUE (p.tryReadChainDisplayValues().has_value());

    EXPECT_EQ (p.getEqualizerMiddleFrequency(), chain.getMiddleFrequency());
    const auto names = p.getGeneratorModelNames();
    ASSERT_EQ (names.size(), chain.getModelCount());
    ASSERT_GT (names.size(), 2);
    for (int model = 0; model < names.size(); ++model)
        EXPECT_EQ (names[model], juce::String::fromUTF8 (chain.getModelName (model))) << model;
}

TEST (ProcessorChainReadings, DrawbarPresetsAreReadAndStoredByManualAndNumber)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    auto& chain = *p.signalChain;
    for (int d = 0; d < 9; ++d)
    {
        parameterOf (p, ("sld_db_lo_b" + juce::String (d + 1)).toRawUTF8()).setValueNotifyingHost (0.125f * (float) d);   // the lower manual's B set
        chain.setDrawbarPreset (0, 3, d, d == 0 ? 1.0f : 0.0f);
    }

    EXPECT_EQ (p.getDrawbarPreset (0, 3), (DrawbarPresetKeys::Drawbars { 1, 0, 0, 0, 0, 0, 0, 0, 0 }));
    const std::pair<int, int> outside[] { { 0, 0 }, { 0, 10 }, { 0, 11 }, { 2, 1 }, { -1, 1 } };
    for (const auto& [manual, preset] : outside)
        EXPECT_EQ (p.getDrawbarPreset (manual, preset), DrawbarPresetKeys::Drawbars {}) << manual << " " << preset;

    // Storing copies the B set into the preset and keeps it among the settings.
    p.storeDrawbarPreset (true, 4);
    const DrawbarPresetKeys::Drawbars bSet { 0, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1.0f };
    EXPECT_EQ (p.getDrawbarPreset (1, 4), bSet);
    EXPECT_EQ (DrawbarPresetKeys::decode (p.getGlobalSetting ("LO4", {})), bSet);

    // A number outside 1..9 stores nothing.
    p.setGlobalSetting ("LO4", "");
    for (const int preset : { 0, 10, 11 })
        p.storeDrawbarPreset (true, preset);
    EXPECT_EQ (p.getGlobalSetting ("LO4", "none"), "none") << "no keys saved";
    EXPECT_EQ (p.getDrawbarPreset (1, 4), bSet);
}
