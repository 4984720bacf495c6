// Every file of the settings folder is read when an instance is made. A document with a
// document type declaration made the framework's parser recurse without end, so every
// start crashed (the file was never set aside); it is refused and moved aside like any
// unreadable file. Each start runs in a process of its own: a crash fails the test.

#include "ProcessorSupport.h"
#include "processor/ProgramBank.h"
#include "processor/QvoMidiMapManager.h"
#include "support/HostileXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

namespace
{
struct SettingsDocument
{
    const char* fileName;
    const char* openRoot;
};

const SettingsDocument settingsDocuments[] = {
    { "ZW6-II.globals", "<PROPERTIES><VALUE name=\"GlobalTuning\" val=\"21\"/>" },
    { "ZW6-II.midimap", "<MIDIMAP><PARAM ID=\"sld_Volume\" CC=\"7\" Channel=\"1\"/>" },
    { "ZW6II.programs", "<ZW6II><Program ID=\"0\" Name=\"Hostile\"/>" },
    { "ROT_Presets.xml", "<ROT_Presets.xml><Preset Name=\"Hostile\"/>" },
    { "REV_Presets.xml", "<REV_Presets.xml><Preset Name=\"Hostile\"/>" },
};
} // namespace

TEST (DocumentTypeAtStart, SettingsFilesWithOneAreMovedAsideAndReported)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    for (const auto& document : settingsDocuments)
    {
        for (const auto& form : HostileXml::documentTypeForms (document.openRoot))
        {
            // The start, and what is checked after it, in a process of its own; what is
            // wrong is told on the error output and in the exit code.
            EXPECT_EXIT (
                {
                    CleanSettingsFolder clean;
                    const auto folder = CleanSettingsFolder::folder();
                    folder.createDirectory();
                    const auto file = folder.getChildFile (document.fileName);
                    file.replaceWithText (form.text);

                    PluginProjectAudioProcessor p;

                    int wrong = 0;
                    const auto aside = folder.getChildFile (juce::String (document.fileName) + ".unreadable");
                    if (! aside.existsAsFile() || aside.loadFileAsString() != form.text)
                    {
                        std::cerr << "not moved aside whole\n";
                        ++wrong;
                    }
                    if (! allReports (p).contains (aside.getFullPathName()))
                    {
                        std::cerr << "not reported: " << allReports (p) << "\n";
                        ++wrong;
                    }
                    if (! plays (p))
                    {
                        std::cerr << "does not play\n";
                        ++wrong;
                    }
                    std::_Exit (wrong);
                },
                testing::ExitedWithCode (0), "")
                << document.fileName << " with " << form.what;
        }
    }
}
