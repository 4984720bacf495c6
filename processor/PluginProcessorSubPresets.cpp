// The rotary and reverb sub-presets: named groups of settings stored in the settings
// folder and applied to the host parameters.

#include "processor/PluginProcessor.h"
#include "processor/SubPresets.h"

void PluginProjectAudioProcessor::storeSubPreset (int kind, const juce::String& presetName)
{
    const auto fileName = SubPresets::fileNameFor (kind);
    // The reset name is never written to a file, because applySubPreset answers it with the table
    // defaults. A kind with no file name is ignored here, and in deleting and applying too.
    if (presetName == SubPresets::resetName || fileName.isEmpty())
        return;
    // The kind's current host parameter values are saved under the given name, and whatever the
    // save reports is passed on as recovery reports.
    addRecoveryReports (SubPresets::saveSubPreset (settingsFolder, fileName, presetName,
                                                   SubPresets::collectValues (kind, getParameters())));
}

void PluginProjectAudioProcessor::deleteSubPreset (int kind, const juce::String& presetName)
{
    const auto fileName = SubPresets::fileNameFor (kind);
    if (fileName.isEmpty())
        return;
    // Unlike storing, deleting does not check for the reset name before it goes to the file.
    addRecoveryReports (SubPresets::deleteSubPreset (settingsFolder, fileName, presetName));
}

void PluginProjectAudioProcessor::applySubPreset (int kind, const juce::String& presetName)
{
    const auto fileName = SubPresets::fileNameFor (kind);
    if (fileName.isEmpty())
        return;

    if (presetName == SubPresets::resetName)
    {
        // Any kind other than rotary that has a file name gets the reverb table defaults.
        if (kind == SubPresets::rotary)
            resetRotaryParameters();
        else
            SubPresets::applyTableDefaults (SubPresets::reverbSubPresetIds(), getParameters());
        return;
    }

    SubPresets::applyValues (SubPresets::readSubPreset (settingsFolder, fileName, presetName), getParameters());
}

void PluginProjectAudioProcessor::resetRotaryParameters()
{
    SubPresets::applyTableDefaults (SubPresets::rotarySubPresetIds(), getParameters());
}

void PluginProjectAudioProcessor::installDefaultPresetFile (const juce::String& folder, const juce::String& fileName)
{
    SubPresets::installDefaultPresetFile (folder, fileName);
}
