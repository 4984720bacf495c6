// Numbers in the files the organ writes must not follow the host's locale: a German
// host formats 0.5 as "0,5", which the readers (and the comma-separated drawbar keys)
// would take for something else.

#include "processor/SubPresets.h"
#include "ProcessorSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace
{
/** Switches the process's number format to German (decimal comma) while it lives. The
    locale is compiled into a temporary folder, so the test needs no system set-up. */
struct ScopedDecimalCommaLocale
{
    ScopedDecimalCommaLocale()
    {
        previous = std::setlocale (LC_NUMERIC, nullptr);
        folder = juce::File::createTempFile ("locales");
        folder.createDirectory();
        const auto command = "localedef -i de_DE -f UTF-8 '" + folder.getChildFile ("de_DE.UTF-8").getFullPathName()
                           + "' >/dev/null 2>&1";
        std::system (command.toRawUTF8());
        setenv ("LOCPATH", folder.getFullPathName().toRawUTF8(), 1);
        active = std::setlocale (LC_NUMERIC, "de_DE.UTF-8") != nullptr;

        char text[16];
        std::snprintf (text, sizeof (text), "%g", 0.5);
        active = active && juce::String (text) == "0,5";
    }

    ~ScopedDecimalCommaLocale()
    {
        std::setlocale (LC_NUMERIC, previous.toRawUTF8());
        unsetenv ("LOCPATH");
        folder.deleteRecursively();
    }

    juce::String previous;
    juce::File folder;
    bool active = false;
};
} // namespace

TEST (FileNumbers, SubPresetsAndDrawbarKeysUseADecimalPointWhateverTheLocale)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    const juce::String rotaryControl = "sld_RotaryHornSlow";
    ASSERT_TRUE (SubPresets::rotarySubPresetIds().contains (rotaryControl));
    auto& rotary = *p.getParameters()[findControlIndex (rotaryControl)];
    p.setGlobalSetting ("UP1", "0.5,1,0.25,0,0.125,1,0,0.75,1");
    p.loadDrawbarPresetKeys();

    ScopedDecimalCommaLocale german;
    if (! german.active)
        GTEST_SKIP() << "no German locale could be made here (localedef and its data are needed)";

    rotary.setValueNotifyingHost (0.25f);
    p.storeSubPreset (SubPresets::rotary, "Comma");
    const auto stored = SubPresets::readSubPreset (CleanSettingsFolder::folder().getFullPathName(),
                                                   SubPresets::rotaryFileName, "Comma");
    EXPECT_EQ (stored.at (rotaryControl), juce::String ("0.25"));

    rotary.setValueNotifyingHost (0.0f);
    p.applySubPreset (SubPresets::rotary, "Comma");
    EXPECT_FLOAT_EQ (rotary.getValue(), 0.25f);

    p.saveDrawbarPresetKeys();
    EXPECT_EQ (p.getGlobalSetting ("UP1", {}), juce::String ("0.5,1,0.25,0,0.125,1,0,0.75,1"));
}
