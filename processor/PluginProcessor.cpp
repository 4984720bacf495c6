#include "processor/PluginProcessor.h"
#include "processor/ControlTable.h"
#include "processor/HostParameters.h"

PluginProjectAudioProcessor::BusesProperties PluginProjectAudioProcessor::makeBusesProperties()
{
    return BusesProperties()
        .withOutput ("ZW6-II", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Dry Organ", juce::AudioChannelSet::stereo(), true);
}

PluginProjectAudioProcessor::PluginProjectAudioProcessor()
    : AudioProcessor (makeBusesProperties())
{
    createHostParameters();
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

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProjectAudioProcessor();
}
