// Exports to a device, or to a link to one, leave the device as it is and say that the
// export failed: renaming the new file over it put a plain file in the device's place.

#include "ProgramsEditorFixture.h"

#include "processor/QvoMidiMapManager.h"
#include "support/ScratchDeviceNode.h"
#include "ui/editor/MediaFileCommands.h"
#include "ui/editor/ProgramFileCommands.h"

using namespace ProgramsFixture;

// Each export kind is aimed at a device node and at a symbolic link to it; every attempt must
// report the export error and leave both the node and the link as they were.
TEST (ExportOntoDevices, AnExportToADeviceLeavesItAndFails)
{
    FreshSettings fresh;
    // The device node is made inside the fresh files folder; where it cannot be made, the test is
    // skipped with the helper's reason.
    ScratchDeviceNode device (fresh.files);
    if (! device.made)
        GTEST_SKIP() << ScratchDeviceNode::skipReason;

    const auto link = fresh.files.getChildFile ("export-link.xml");
    // The second argument lets the link replace an existing file of that name; the link points at
    // the device node.
    ASSERT_TRUE (device.node.createSymbolicLink (link, true));

    PluginProjectAudioProcessor processor;
    auto& bank = *processor.programManager;

    using Export = std::function<CommandOutcome (const juce::File&)>;
    struct ExportCase { const char* name; Export run; };
    const ExportCase exports[] = {
        { "program", [&] (const juce::File& f) { return ProgramFileCommands::exportProgram (bank, 0, f); } },
        { "bank", [&] (const juce::File& f) { return ProgramFileCommands::exportBank (bank, f); } },
        { "first-generation program", [&] (const juce::File& f) { return ProgramFileCommands::exportV1Program (bank, 0, f); } },
        { "first-generation bank", [&] (const juce::File& f) { return ProgramFileCommands::exportV1Bank (bank, f); } },
        { "MIDI map", [&] (const juce::File& f) { return MediaFileCommands::exportMidiMap (*processor.midiMapManager, f); } },
    };

    // Runs every export against both targets, so ten attempts in all.
    for (const auto& e : exports)
    {
        for (const auto& target : { device.node, link })
        {
            SCOPED_TRACE (juce::String (e.name) + " to " + target.getFileName());
            const auto outcome = e.run (target);
            EXPECT_EQ (outcome.title, juce::String ("ERROR!"));
            EXPECT_EQ (outcome.text, juce::String ("There was an error while exporting the file."));
            // Checked after every attempt, so each later attempt meets the same device and the
            // same link.
            EXPECT_TRUE (device.stillADevice());
            EXPECT_TRUE (link.isSymbolicLink());
        }
    }
}
