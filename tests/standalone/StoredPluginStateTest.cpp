// The processor state the standalone settings file keeps is decoded only when the byte
// count its text names fits in the characters after the point: the holder restores a
// state that does, and starts on its defaults from one that does not, without making
// room for the count first. It is found under its own key, whatever other keys differ
// from it only in case.

#include "core/ControlTable.h"
#include "core/files/SettingsFile.h"
#include "processor/PluginProcessor.h"
#include "standalone/StandalonePluginHolder.h"
#include "standalone/StoredPluginState.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

namespace
{
float volumeOf (juce::AudioProcessor& processor)
{
    return processor.getParameters()[findControlIndex ("sld_Volume")]->getValue();
}

juce::MemoryBlock stateWithVolume (float volume)
{
    PluginProjectAudioProcessor processor;
    processor.getParameters()[findControlIndex ("sld_Volume")]->setValueNotifyingHost (volume);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}
} // namespace

TEST (StoredPluginState, DecodesOnlyACountItsTextCanHold)
{
    struct Case
    {
        const char* text;
        bool decodes;
        size_t bytes;
    };

    const Case cases[] {
        { "0.", true, 0 },
        { "3.AAAA", true, 3 },                  // four characters hold 24 bits
        { "1.AAAAAAAA", true, 1 },              // room to spare is no harm
        { "3.AA\nA A", true, 3 },               // characters the decoder passes over take no room
        { "4.AAAA", false, 0 },
        { "3.AA~~~~", false, 0 },
        { "-1.AAAA", false, 0 },
        { "-5.AAAA", false, 0 },
        { "4294967291.AAAA", false, 0 },        // -5 as an int
        { "2000000000.AAAA", false, 0 },
        { "18446744073709551617.AAAA", false, 0 },   // 1 once it wraps a 64-bit count
        { " 3.AAAA", false, 0 },
        { ".AAAA", false, 0 },
        { "AAAA", false, 0 },
        { "", false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("\"") + c.text + "\"");
        juce::MemoryBlock bytes ((size_t) 16, true);
        EXPECT_EQ (QvoStandalone::StoredPluginState::decode (c.text, bytes), c.decodes);
        EXPECT_EQ (bytes.getSize(), c.bytes);
    }

    // What the holder saves reads back byte for byte.
    const auto state = stateWithVolume (0.123f);
    juce::MemoryBlock decoded;
    ASSERT_TRUE (QvoStandalone::StoredPluginState::decode (state.toBase64Encoding(), decoded));
    EXPECT_TRUE (decoded == state);
}

TEST (StoredPluginState, TheHolderRestoresAStateThatFitsAndStartsOnItsDefaultsFromOneThatDoesNot)
{
    ignoreXErrors();

    struct Case
    {
        juce::String stored;
        float volume;
    };

    const Case cases[] {
        { stateWithVolume (0.123f).toBase64Encoding(), 0.123f },
        { "-1.AAAA", 0.7f },
        { "4294967291.AAAA", 0.7f },
        { "2000000000.AAAA", 0.7f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored.substring (0, 20));
        juce::PropertySet settings;
        settings.setValue ("filterState", c.stored);

        std::unique_ptr<QvoStandalone::StandalonePluginHolder> holder;
        EXPECT_NO_THROW (holder = std::make_unique<QvoStandalone::StandalonePluginHolder> (&settings, false));
        ASSERT_NE (holder, nullptr);
        ASSERT_NE (holder->getProcessor(), nullptr);
        EXPECT_NEAR (volumeOf (*holder->getProcessor()), c.volume, 0.0005f);
    }
}

TEST (StoredPluginState, TheHolderFindsTheStateUnderItsOwnKeyBesidesKeysThatDifferOnlyInCase)
{
    ignoreXErrors();
    const auto state = stateWithVolume (0.123f).toBase64Encoding();
    const auto stray = stateWithVolume (0.9f).toBase64Encoding();
    const juce::String orders[] = {
        "<VALUE name=\"FilterState\" val=\"" + stray + "\"/><VALUE name=\"filterState\" val=\"" + state + "\"/>",
        "<VALUE name=\"filterState\" val=\"" + state + "\"/><VALUE name=\"FILTERSTATE\" val=\"garbled\"/>",
    };

    const auto file = juce::File::createTempFile ("standalone.settings");
    for (const auto& values : orders)
    {
        SCOPED_TRACE (values.substring (0, 40));
        ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n" + values + "\n</PROPERTIES>\n"));

        // Read as the program reads its settings file.
        UserFiles::SettingsFile settings (file, -1);
        QvoStandalone::StandalonePluginHolder holder (&settings, false);
        ASSERT_NE (holder.getProcessor(), nullptr);
        EXPECT_NEAR (volumeOf (*holder.getProcessor()), 0.123f, 0.0005f);
    }
    file.deleteFile();
}
