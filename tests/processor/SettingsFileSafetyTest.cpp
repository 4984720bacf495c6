// Files of the settings folder and host states come from outside: a document nested
// deeper than the parser's stack allows, or a link to a device, must be refused (and a
// settings file moved aside and reported) rather than crash or hang the host.

#include "ProcessorSupport.h"
#include "miditools/scripts/QvoMidiJSProcessor.h"
#include "miditools/scripts/ScriptSwitch.h"
#include "processor/ProgramBank.h"
#include "processor/QvoMidiMapManager.h"
#include "core/files/UserFiles.h"
#include "support/PluginStateBlob.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
juce::String nestedDocument (const juce::String& rootTag, int depth)
{
    return "<" + rootTag + ">" + juce::String::repeatedString ("<x>", depth - 1)
         + juce::String::repeatedString ("</x>", depth - 1) + "</" + rootTag + ">";
}

struct SettingsFileCase
{
    const char* fileName;
    const char* rootTag;
};

const SettingsFileCase settingsFiles[] = {
    { "ZW6-II.globals", "PROPERTIES" },
    { "ZW6-II.midimap", "MIDIMAP" },
    { "ZW6II.programs", "ZW6II" },
    { "ROT_Presets.xml", "ROT_Presets.xml" },
    { "REV_Presets.xml", "REV_Presets.xml" },
};
} // namespace

TEST (SettingsFileSafety, NestedOrDeviceSettingsFilesAreMovedAsideAndReported)
{
    enum class Kind { justTooDeep, farTooDeep, linkToDevice };

    for (const auto& file : settingsFiles)
    {
        for (const auto kind : { Kind::justTooDeep, Kind::farTooDeep, Kind::linkToDevice })
        {
            SCOPED_TRACE (juce::String (file.fileName) + " case " + juce::String ((int) kind));
            CleanSettingsFolder clean;
            const auto folder = CleanSettingsFolder::folder();
            ASSERT_TRUE (folder.createDirectory());
            const auto target = folder.getChildFile (file.fileName);

            if (kind == Kind::linkToDevice)
                ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (target, true));
            else
                ASSERT_TRUE (target.replaceWithText (nestedDocument (file.rootTag, kind == Kind::justTooDeep ? UserFiles::maxNesting + 1 : 26000)));

            PluginProjectAudioProcessor p;

            const auto aside = folder.getChildFile (juce::String (file.fileName) + ".unreadable");
            EXPECT_TRUE (aside.exists() || aside.isSymbolicLink()) << "moved aside";
            EXPECT_TRUE (allReports (p).contains (aside.getFullPathName())) << allReports (p);
            if (kind == Kind::linkToDevice)
            {
                EXPECT_TRUE (aside.isSymbolicLink()) << "the link itself is kept, not what it points at";
            }
            EXPECT_TRUE (plays (p));
        }
    }
}

TEST (SettingsFileSafety, ASettingsFileNestedJustWithinTheLimitIsKept)
{
    CleanSettingsFolder clean;
    const auto folder = CleanSettingsFolder::folder();
    ASSERT_TRUE (folder.createDirectory());

    // A real settings document with a deeply nested (but allowed) extra element.
    auto text = nestedDocument ("PROPERTIES", UserFiles::maxNesting)
                    .replace ("<PROPERTIES>", "<PROPERTIES><VALUE name=\"GlobalTuning\" val=\"21\"/>");
    ASSERT_TRUE (CleanSettingsFolder::globals().replaceWithText (text));

    PluginProjectAudioProcessor p;
    EXPECT_TRUE (p.settingsProblem.isEmpty()) << p.settingsProblem;
    EXPECT_FLOAT_EQ (p.tuningFrequency.load(), 450.0f);
}

TEST (SettingsFileSafety, HostStatesBeyondTheNestingLimitChangeNothing)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    auto& volume = parameterOf (p, "sld_Volume");
    volume.setValueNotifyingHost (0.25f);

    for (const int depth : { UserFiles::maxNesting + 1, 26000 })
    {
        SCOPED_TRACE (depth);
        auto text = nestedDocument ("ZW6II", depth)
                        .replace ("<ZW6II>", "<ZW6II><Program Name=\"Deep\"><Parameter ID=\"sld_Volume\" Value=\"0.75\"/></Program>");
        const auto blob = stateBlob (text);
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_FLOAT_EQ (volume.getValue(), 0.25f);
    }

    // The same document within the limit is a state like any other.
    auto text = nestedDocument ("ZW6II", UserFiles::maxNesting)
                    .replace ("<ZW6II>", "<ZW6II><Program Name=\"Deep\"><Parameter ID=\"sld_Volume\" Value=\"0.75\"/></Program>");
    const auto blob = stateBlob (text);
    p.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_FLOAT_EQ (volume.getValue(), 0.75f);
}

TEST (SettingsFileSafety, AStateOfAHundredThousandRowsIsAppliedRowByRow)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;

    // Every row is read once: the last valid row of an ID wins, invalid rows are skipped,
    // unknown IDs are ignored.
    juce::MemoryOutputStream text;
    text << "<ZW6II><Program Name=\"Rows\">";
    for (int i = 0; i < 100000; ++i)
        text << "<Parameter ID=\"" << (i % 3 == 0 ? "sld_Volume" : i % 3 == 1 ? "sld_Drive" : "no_such_control")
             << "\" Value=\"" << juce::String ((double) (i % 1000) / 1000.0) << "\"/>";
    text << "<Parameter ID=\"sld_Drive\" Value=\"nan\"/><Parameter ID=\"sld_Drive\" Value=\"-1\"/>";
    text << "</Program></ZW6II>";

    const auto blob = stateBlob (text.toString());
    p.setStateInformation (blob.getData(), (int) blob.getSize());

    // Rows 99999 (volume, 0.999) and 99997 (drive, 0.997) are the last valid ones.
    EXPECT_NEAR (parameterOf (p, "sld_Volume").getValue(), 0.999f, 1.0e-6f);
    EXPECT_NEAR (parameterOf (p, "sld_Drive").getValue(), 0.997f, 1.0e-6f);
}

TEST (SettingsFileSafety, AScriptPathThatLeadsToADeviceIsNotReadAtStart)
{
    CleanSettingsFolder clean;
    const auto folder = CleanSettingsFolder::folder();
    ASSERT_TRUE (folder.createDirectory());
    const auto link = folder.getChildFile ("endless.js");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (link, true));

    // The standalone program runs the stored script at its start; a plug-in runs it when
    // a state saved before the switch went into the state comes (see ScriptSwitch).
    for (const bool standalone : { true, false })
    {
        SCOPED_TRACE (standalone ? "the standalone program's start" : "a plug-in given an older state");
        juce::MemoryBlock olderState;
        {
            PluginProjectAudioProcessor first;
            first.setGlobalSetting ("MidiProcessor_Enable", "1");
            first.setGlobalSetting ("MidiProcessor_Script", juce::URL (link).toString (false));
            auto document = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (stateOf (first).getData()) + 8));
            document->removeChildElement (document->getChildByName (ScriptSwitch::tagName), true);
            juce::AudioProcessor::copyXmlToBinary (*document, olderState);
        }

        juce::AudioProcessor::setTypeOfNextNewPlugin (standalone ? juce::AudioProcessor::wrapperType_Standalone
                                                                 : juce::AudioProcessor::wrapperType_Undefined);
        PluginProjectAudioProcessor p;   // would read /dev/zero until memory runs out
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        restore (p, olderState);
        EXPECT_FALSE (p.scriptProcessorEnabled.load());
        EXPECT_TRUE (p.scriptProcessor->getConsoleText().contains ("could not be loaded")) << p.scriptProcessor->getConsoleText();
        // The standalone program's own start gives up the script for good.
        EXPECT_EQ (p.getGlobalSetting ("MidiProcessor_Enable", "0"), juce::String (standalone ? "0" : "1"));
        EXPECT_TRUE (plays (p));
    }
}
