// A global settings or MIDI map file that cannot be read, whether found so at start or
// turned so while an instance runs, is moved aside and reported before anything is
// written in its place: the user's keys and controllers are kept, never written over.

#include "ProcessorSupport.h"
#include "processor/QvoMidiMapManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sys/stat.h>

namespace
{
juce::MemoryBlock bytesOf (const juce::File& f)
{
    juce::MemoryBlock bytes;
    f.loadFileAsData (bytes);
    return bytes;
}

/** The text in UTF-16 with its byte-order mark, as some editors save it. */
juce::MemoryBlock utf16 (const juce::String& text, bool bigEndian)
{
    juce::MemoryOutputStream out;
    out.writeByte (bigEndian ? (char) 0xfe : (char) 0xff);
    out.writeByte (bigEndian ? (char) 0xff : (char) 0xfe);
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = (juce::uint16) *p;
        if (bigEndian)
            out.writeShortBigEndian ((short) c);
        else
            out.writeShort ((short) c);
    }
    return out.getMemoryBlock();
}

const char* const userSettings = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<PROPERTIES>\n"
                                 "  <VALUE name=\"MidiChannelUpper\" val=\"5\"/>\n"
                                 "  <VALUE name=\"lastUserDirectory\" val=\"/home/organist/sounds\"/>\n"
                                 "</PROPERTIES>\n";

const char* const userMap = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<MIDIMAP>\n"
                            "  <PARAM ID=\"sld_Volume\" CC=\"11\" Channel=\"2\" Min=\"0\" Max=\"127\" Reversed=\"0\" Latched=\"0\" Locked=\"0\">Volume</PARAM>\n"
                            "</MIDIMAP>\n";
} // namespace

TEST (UnreadableSettingsKeptAside, AUtf16SettingsFileIsMovedAsideAtStartAndReported)
{
    for (const bool bigEndian : { false, true })
    {
        SCOPED_TRACE (bigEndian ? "UTF-16 big-endian" : "UTF-16 little-endian");
        CleanSettingsFolder clean;
        ASSERT_TRUE (CleanSettingsFolder::folder().createDirectory());
        const auto original = utf16 (userSettings, bigEndian);
        ASSERT_TRUE (CleanSettingsFolder::globals().replaceWithData (original.getData(), original.getSize()));
        const auto aside = CleanSettingsFolder::folder().getChildFile ("ZW6-II.globals.unreadable");

        {
            PluginProjectAudioProcessor p;
            const auto reports = p.takeRecoveryReports();
            ASSERT_EQ (reports.size(), 1) << reports.joinIntoString ("\n");
            EXPECT_TRUE (reports[0].contains (aside.getFullPathName())) << reports[0];
            EXPECT_TRUE (reports[0].contains ("encoding")) << reports[0];

            p.setGlobalSetting ("MidiChannelLower", "6");
            ASSERT_TRUE (p.settingsFile->saveShared());
        }

        // The user's keys are in the copy kept aside, byte for byte; the new file holds
        // what this instance stored.
        ASSERT_TRUE (aside.existsAsFile());
        EXPECT_TRUE (bytesOf (aside) == original);
        const auto saved = CleanSettingsFolder::globals().loadFileAsString();
        EXPECT_TRUE (saved.contains ("MidiChannelLower")) << saved;
        EXPECT_FALSE (saved.contains ("lastUserDirectory")) << saved;
    }
}

TEST (UnreadableSettingsKeptAside, AFileThatTurnsUnreadableWhileRunningIsMovedAsideBeforeTheNextSave)
{
    struct Target
    {
        const char* what;
        const char* fileName;
        const char* expectedTag;
        const char* userText;
        std::function<void (PluginProjectAudioProcessor&)> saveAChange;
        const char* savedValue;
    };
    const Target targets[] {
        { "global settings", "ZW6-II.globals", "PROPERTIES", userSettings,
          [] (PluginProjectAudioProcessor& p)
          {
              p.setGlobalSetting ("MidiChannelPedal", "12");
              EXPECT_TRUE (p.settingsFile->saveShared());
          },
          "val=\"12\"" },
        { "MIDI map", "ZW6-II.midimap", "MIDIMAP", userMap,
          [] (PluginProjectAudioProcessor& p)
          {
              auto fields = *p.midiMapManager->getEntry (1);
              fields.cc = 93;
              p.midiMapManager->setEntryFields (1, fields);   // saves at once
          },
          "CC=\"93\"" },
    };

    enum class Damage { utf16, notWellFormed, fifo };
    const std::pair<Damage, const char*> damages[] {
        { Damage::utf16, "written in UTF-16" },
        { Damage::notWellFormed, "cut short" },
        { Damage::fifo, "replaced by a FIFO" },
    };

    // One case: a failed assertion ends that case only.
    const auto check = [] (const Target& target, Damage damage)
    {
        CleanSettingsFolder clean;
        PluginProjectAudioProcessor p;
        p.takeRecoveryReports();

        const auto file = CleanSettingsFolder::folder().getChildFile (target.fileName);
        const auto aside = CleanSettingsFolder::folder().getChildFile (juce::String (target.fileName) + ".unreadable");

        // Another program changes the file while this instance runs.
        juce::MemoryBlock damaged;
        if (damage == Damage::utf16)
            damaged = utf16 (target.userText, false);
        else if (damage == Damage::notWellFormed)
            damaged = juce::MemoryBlock (target.userText, std::strlen (target.userText) - 20);

        if (damage == Damage::fifo)
        {
            ASSERT_TRUE (file.deleteFile());
            ASSERT_EQ (mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
        }
        else
        {
            ASSERT_TRUE (file.replaceWithData (damaged.getData(), damaged.getSize()));
        }

        target.saveAChange (p);

        // What was there is kept aside untouched, and the user is told where.
        if (damage == Damage::fifo)
        {
            struct stat info {};
            ASSERT_EQ (lstat (aside.getFullPathName().toRawUTF8(), &info), 0);
            EXPECT_TRUE (S_ISFIFO (info.st_mode));
        }
        else
        {
            ASSERT_TRUE (aside.existsAsFile());
            EXPECT_TRUE (bytesOf (aside) == damaged);
        }

        const auto reports = p.takeRecoveryReports();
        ASSERT_EQ (reports.size(), 1) << reports.joinIntoString ("\n");
        EXPECT_TRUE (reports[0].contains (aside.getFullPathName())) << reports[0];

        // This instance's values take the file's place, in a file that reads again.
        auto saved = juce::parseXML (file);
        ASSERT_NE (saved, nullptr);
        EXPECT_TRUE (saved->hasTagName (target.expectedTag));
        EXPECT_TRUE (file.loadFileAsString().contains (target.savedValue));
    };

    for (const auto& target : targets)
    {
        for (const auto& [damage, how] : damages)
        {
            SCOPED_TRACE (juce::String (target.what) + ", " + how);
            check (target, damage);
        }
    }
}
