// The settings files are read and written by UserFiles::SettingsFile in the format the
// framework's properties file used: files written before stay readable, files written now
// read back in the framework's reader, byte for byte the same.

#include "core/files/SettingsFile.h"
#include "support/FifoWatchdog.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <sys/stat.h>

namespace
{
juce::File freshFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("zw6-settings-file", {}, false);
    folder.createDirectory();
    return folder;
}

void fill (juce::PropertySet& set)
{
    set.setValue ("WindowBounds", "10 20 716 537");
    set.setValue ("Name", juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 <&> \"quoted\"")));
    juce::XmlElement device ("DEVICESETUP");
    device.setAttribute ("deviceType", "ALSA");
    set.setValue ("audioSetup", &device);
    set.setValue ("Empty", juce::String());
}
} // namespace

TEST (SettingsFile, WritesWhatTheFrameworksPropertiesFileWritesAndReadsItBack)
{
    const auto folder = freshFolder();
    const auto theirs = folder.getChildFile ("theirs.settings");
    const auto ours = folder.getChildFile ("ours.settings");

    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile framework (theirs, options);
        fill (framework);
        ASSERT_TRUE (framework.save());
    }
    {
        UserFiles::SettingsFile file (ours, -1);
        fill (file);
        EXPECT_TRUE (file.needsToBeSaved());
        ASSERT_TRUE (file.save());
        EXPECT_FALSE (file.needsToBeSaved());
    }

    EXPECT_EQ (ours.loadFileAsString(), theirs.loadFileAsString());

    UserFiles::SettingsFile readBack (theirs, -1);
    juce::PropertiesFile::Options options;
    juce::PropertiesFile reference (theirs, options);
    EXPECT_EQ (readBack.getAllProperties(), reference.getAllProperties());
    EXPECT_EQ (readBack.getValue ("Name"), juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 <&> \"quoted\"")));

    folder.deleteRecursively();
}

TEST (SettingsFile, AFifoOrADeepDocumentIsNotRead)
{
    const auto folder = freshFolder();

    const auto fifo = folder.getChildFile ("fifo.settings");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    bool loaded = true;
    EXPECT_TRUE (endsWithoutAWriter (fifo, [&] { UserFiles::SettingsFile file (fifo, -1); loaded = file.reload(); }));
    EXPECT_FALSE (loaded);

    const auto deep = folder.getChildFile ("deep.settings");
    ASSERT_TRUE (deep.replaceWithText ("<PROPERTIES><VALUE name=\"a\">" + juce::String::repeatedString ("<x>", 100000) + "</VALUE></PROPERTIES>"));
    UserFiles::SettingsFile file (deep, -1);
    EXPECT_FALSE (file.reload());
    EXPECT_EQ (file.getAllProperties().size(), 0);

    folder.deleteRecursively();
}
