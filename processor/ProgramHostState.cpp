#include "processor/ProgramHostState.h"
#include "processor/ProgramXml.h"

namespace ProgramHostState
{
    void save (ProgramBank& bank, juce::MemoryBlock& destination)
    {
        if (auto document = juce::parseXML (bank.createStateXml()))
            juce::AudioProcessor::copyXmlToBinary (*document, destination);
    }

    bool restore (ProgramBank& bank, juce::ActionBroadcaster& messages, const void* data, int sizeInBytes)
    {
        if (data == nullptr || sizeInBytes <= 8)
            return false;

        auto document = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);

        if (document == nullptr)
            return false;

        if (! bank.applyStateXml (ProgramXml::toBankText (*document)))
            return false;

        messages.sendActionMessage (programChangedMessage);
        return true;
    }

    int getNumPrograms (const ProgramBank& bank, juce::AudioProcessor::WrapperType wrapperType)
    {
        return wrapperType == juce::AudioProcessor::wrapperType_VST3 ? 1 : bank.getNumPrograms();
    }

    bool selectProgram (ProgramBank& bank, juce::AudioProcessor& processor, juce::ActionBroadcaster& messages, int index)
    {
        if (! bank.applyProgram (index))
            return false;

        messages.sendActionMessage (programChangedMessage);
        processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withProgramChanged (true));
        return true;
    }
}
