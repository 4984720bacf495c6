#include "processor/ProgramHostState.h"
#include "processor/ProgramXml.h"
#include "processor/StateTextBounds.h"
#include "core/files/SettingsTextDecoding.h"
#include "core/files/UserFiles.h"

#include <cstring>

namespace ProgramHostState
{
    std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes, juce::String* problem, juce::String* notice)
    {
        // The framework's binary wrapping of an XML text: a magic number, the text's
        // length, then the UTF-8 text. Checked before parsing, as a host hands over
        // whatever its project file holds.
        constexpr juce::uint32 magic = 0x21324356;

        const auto refuse = [problem] (const juce::String& why) -> std::unique_ptr<juce::XmlElement>
        {
            if (problem != nullptr)
                *problem = why;
            return {};
        };

        // Nothing given is no state to refuse; anything else that is not one is told.
        if (data == nullptr || sizeInBytes <= 0)
            return {};

        if (sizeInBytes <= 8)
            return refuse ("is " + juce::String (sizeInBytes) + " bytes long, too short for a state");

        // Refused before a byte of it is decoded: reading is what costs.
        if (sizeInBytes > StateTextBounds::mostStateBytes)
            return refuse ("is " + juce::String (sizeInBytes) + " bytes long, more than the "
                           + juce::String (StateTextBounds::mostStateBytes) + " a state of the organ may have");

        if (juce::ByteOrder::littleEndianInt (data) != magic)
            return refuse ("does not begin as a state of this plug-in does");

        const auto declared = (juce::int64) (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
        if (declared <= 0)
            return refuse ("declares a text of " + juce::String (declared) + " bytes");

        const auto length = (size_t) juce::jmin ((juce::int64) sizeInBytes - 8, declared);
        const auto* text = static_cast<const char*> (juce::addBytesToPointer (data, 8));

        // The text ends at its first zero byte, as the framework reads it. Its bytes are
        // decoded value by value, as a settings file's are: one byte that is no UTF-8
        // (a name typed in another program, say) no longer turns every other value into
        // ISO 8859-1. A state cannot be kept aside as a file can: a value that mixes
        // both keeps each UTF-8 character and reads each other byte as ISO 8859-1.
        const auto* zero = static_cast<const char*> (std::memchr (text, 0, length));
        juce::String decoded;
        UserFiles::decodeSettingsText (text, zero != nullptr ? (size_t) (zero - text) : length, decoded,
                                       UserFiles::MixedPieces::readBytesApart);
        // Every text within its bound before anything of the organ sees it.
        StateTextBounds::Cuts cuts;
        auto document = StateTextBounds::parse (decoded, problem, cuts, StateTextBounds::mostStateElements);
        if (cuts.any() && notice != nullptr)
            *notice = cuts.describe();

        return document;
    }

    void save (ProgramBank& bank, juce::MemoryBlock& destination, std::vector<std::unique_ptr<juce::XmlElement>> beside)
    {
        if (auto document = UserFiles::parseXml (bank.createStateXml()))
        {
            for (auto& element : beside)
                if (element != nullptr)
                    document->addChildElement (element.release());
            juce::AudioProcessor::copyXmlToBinary (*document, destination);
        }
    }

    bool restore (ProgramBank& bank, juce::ActionBroadcaster& messages, const void* data, int sizeInBytes,
                  const std::function<void (const juce::XmlElement&)>& readBeside, juce::String* problem,
                  juce::String* notice)
    {
        auto document = parseStateBlock (data, sizeInBytes, problem, notice);

        // What was kept beside the program is read from a state document of ours only: a
        // foreign one changes nothing.
        if (document != nullptr && readBeside && document->hasTagName (bank.getFileStem()))
            readBeside (*document);

        if (document == nullptr)
            return false;

        // A document of another program is told too: nothing of it could come back.
        if (! ProgramXml::hasTag (*document, bank.getFileStem()))
        {
            if (problem != nullptr)
                *problem = "is a document of another kind (" + document->getTagName().substring (0, 64) + ")";
            return false;
        }

        juce::String valuesNotice;
        const bool applied = bank.applyStateElement (*document, &valuesNotice);

        if (! applied)
        {
            if (problem != nullptr && valuesNotice.isNotEmpty())
                *problem = valuesNotice;
            return false;
        }

        if (notice != nullptr && valuesNotice.isNotEmpty())
            *notice = notice->isNotEmpty() ? *notice + "; " + valuesNotice : valuesNotice;

        messages.sendActionMessage (ActionMessages::programChanged);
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

        messages.sendActionMessage (ActionMessages::programChanged);
        processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withProgramChanged (true));
        return true;
    }
}
