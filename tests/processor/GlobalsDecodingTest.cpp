// A global settings file written by hand or by an older program may hold key names and
// values in ISO 8859-1: they read as the bank and the sub-presets read theirs, and the
// file the program saves keeps them. A stray byte in one value leaves the others as
// they are.

#include "ProcessorSupport.h"

#include <gtest/gtest.h>

TEST (GlobalsDecoding, Latin1KeyNamesAndValuesSurviveTheRewrite)
{
    struct Case { const char* what; const char* bytes; };
    const Case cases[] = {
        { "ISO 8859-1", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                        "  <VALUE name=\"Caf\xE9\" val=\"1\"/>\n"
                        "  <VALUE name=\"Folder_M\xFC" "ller\" val=\"/home/gr\xFC\xDF" "e\"/>\n"
                        "  <VALUE name=\"GlobalTuning\" val=\"21\"/>\n</PROPERTIES>\n" },
        { "UTF-8",      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                        "  <VALUE name=\"Caf\xC3\xA9\" val=\"1\"/>\n"
                        "  <VALUE name=\"Folder_M\xC3\xBC" "ller\" val=\"/home/gr\xC3\xBC\xC3\x9F" "e\"/>\n"
                        "  <VALUE name=\"GlobalTuning\" val=\"21\"/>\n</PROPERTIES>\n" },
        // One byte that is no UTF-8 used to make the whole file read as ISO 8859-1.
        { "UTF-8 with a stray byte in another value",
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                        "  <VALUE name=\"Caf\xC3\xA9\" val=\"1\"/>\n"
                        "  <VALUE name=\"Folder_M\xC3\xBC" "ller\" val=\"/home/gr\xC3\xBC\xC3\x9F" "e\"/>\n"
                        "  <VALUE name=\"Note\" val=\"\xE9t\xE9\"/>\n"
                        "  <VALUE name=\"GlobalTuning\" val=\"21\"/>\n</PROPERTIES>\n" },
    };

    const auto cafe = juce::String (juce::CharPointer_UTF8 ("Caf\xC3\xA9"));
    const auto folderKey = juce::String (juce::CharPointer_UTF8 ("Folder_M\xC3\xBCller"));
    const auto folder = juce::String (juce::CharPointer_UTF8 ("/home/gr\xC3\xBC\xC3\x9F" "e"));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        CleanSettingsFolder clean;
        ASSERT_TRUE (CleanSettingsFolder::folder().createDirectory());
        ASSERT_TRUE (CleanSettingsFolder::globals().replaceWithData (c.bytes, strlen (c.bytes)));

        {
            PluginProjectAudioProcessor p;
            EXPECT_TRUE (p.settingsProblem.isEmpty()) << p.settingsProblem;
            EXPECT_EQ (p.getGlobalSetting (cafe, "missing"), juce::String ("1"));
            EXPECT_EQ (p.getGlobalSetting (folderKey, "missing"), folder);
            EXPECT_FLOAT_EQ (p.tuningFrequency.load(), 450.0f);
        }

        // Saved with the same names (the framework writes them as character references),
        // and read so by the next instance.
        const auto saved = juce::parseXML (CleanSettingsFolder::globals());
        ASSERT_NE (saved, nullptr);
        juce::StringPairArray values;
        for (auto* e : saved->getChildWithTagNameIterator ("VALUE"))
            values.set (e->getStringAttribute ("name"), e->getStringAttribute ("val"));
        EXPECT_EQ (values.getValue (cafe, "missing"), juce::String ("1")) << saved->toString();
        EXPECT_EQ (values.getValue (folderKey, "missing"), folder) << saved->toString();

        PluginProjectAudioProcessor again;
        EXPECT_EQ (again.getGlobalSetting (cafe, "missing"), juce::String ("1"));
        EXPECT_EQ (again.getGlobalSetting (folderKey, "missing"), folder);
    }
}
