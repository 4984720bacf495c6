#include "processor/PluginProcessor.h"
#include "processor/ControlTable.h"
#include "processor/HostParameters.h"
#include "processor/SettingsLocation.h"
#include "processor/SubPresets.h"

PluginProjectAudioProcessor::BusesProperties PluginProjectAudioProcessor::makeBusesProperties()
{
    return BusesProperties()
        .withOutput ("ZW6-II", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Dry Organ", juce::AudioChannelSet::stereo(), true);
}

PluginProjectAudioProcessor::PluginProjectAudioProcessor()
    : AudioProcessor (makeBusesProperties())
{
    settingsFolder = SettingsLocation::settingsFolderPath();
    createHostParameters();

    presetFolder = settingsFolder;
    installDefaultPresetFile (presetFolder, SubPresets::rotaryFileName);
    installDefaultPresetFile (presetFolder, SubPresets::reverbFileName);
}

PluginProjectAudioProcessor::~PluginProjectAudioProcessor() = default;

void PluginProjectAudioProcessor::createHostParameters()
{
    for (const auto& row : controlInfoTable)
    {
        auto parameter = makeHostParameter (row);
        parameter->addListener (this);
        addParameter (parameter.release());
    }
}

const juce::String PluginProjectAudioProcessor::getName() const { return "ZW6-II"; }

void PluginProjectAudioProcessor::prepareToPlay (double, int) {}

void PluginProjectAudioProcessor::releaseResources() {}

void PluginProjectAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // No engine is attached yet: the output is silence.
    buffer.clear();
}

double PluginProjectAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool PluginProjectAudioProcessor::acceptsMidi() const { return true; }
bool PluginProjectAudioProcessor::producesMidi() const { return true; }
bool PluginProjectAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* PluginProjectAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool PluginProjectAudioProcessor::hasEditor() const { return true; }

int PluginProjectAudioProcessor::getNumPrograms() { return 1; }
int PluginProjectAudioProcessor::getCurrentProgram() { return 0; }
void PluginProjectAudioProcessor::setCurrentProgram (int) {}
const juce::String PluginProjectAudioProcessor::getProgramName (int) { return {}; }
void PluginProjectAudioProcessor::changeProgramName (int, const juce::String&) {}

void PluginProjectAudioProcessor::getStateInformation (juce::MemoryBlock&) {}
void PluginProjectAudioProcessor::setStateInformation (const void*, int) {}

bool PluginProjectAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.outputBuses.isEmpty())
        return false;

    const int channels = layouts.outputBuses.getReference (0).size();
    return channels == 2 || channels == 4;
}

void PluginProjectAudioProcessor::parameterValueChanged (int, float) {}
void PluginProjectAudioProcessor::parameterGestureChanged (int, bool) {}

void PluginProjectAudioProcessor::storeSubPreset (int kind, const juce::String& presetName)
{
    const auto fileName = SubPresets::fileNameFor (kind);
    if (presetName == SubPresets::resetName || fileName.isEmpty())
        return;
    SubPresets::saveSubPreset (settingsFolder, fileName, presetName, SubPresets::collectValues (kind, getParameters()));
}

void PluginProjectAudioProcessor::applySubPreset (int kind, const juce::String& presetName)
{
    const auto fileName = SubPresets::fileNameFor (kind);
    if (fileName.isEmpty())
        return;

    if (presetName == SubPresets::resetName)
    {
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

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProjectAudioProcessor();
}
