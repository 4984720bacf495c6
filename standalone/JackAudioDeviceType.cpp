#include "standalone/JackAudioDeviceType.h"
#include "standalone/JackAudioDevice.h"
#include "standalone/JackLibrary.h"

namespace QvoStandalone
{
namespace
{
/** The clients of the JACK server that have audio ports of each direction, in the
    server's order of their ports. */
struct AudioClients
{
    juce::StringArray withOutputs, withInputs;

    static AudioClients find()
    {
        AudioClients found;
        const auto& jack = JackLibrary::get();
        if (! jack.loaded)
            return found;

        jack_status_t status {};
        if (auto* client = jack.clientOpen ("ZW6-II device scan", JackNoStartServer, &status))
        {
            const auto collect = [&] (unsigned long direction, juce::StringArray& clients)
            {
                if (const char** ports = jack.getPorts (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, direction))
                {
                    for (auto** port = ports; *port != nullptr; ++port)
                        clients.addIfNotAlreadyThere (juce::String (juce::CharPointer_UTF8 (*port)).upToFirstOccurrenceOf (":", false, false));
                    jack.free (ports);
                }
            };
            collect (JackPortIsOutput, found.withOutputs);
            collect (JackPortIsInput, found.withInputs);
            jack.clientClose (client);
        }
        return found;
    }
};
} // namespace

JackAudioDeviceType::JackAudioDeviceType (const juce::String& clientNameIn)
    : juce::AudioIODeviceType ("JACK"), clientName (clientNameIn)
{
}

JackAudioDeviceType::~JackAudioDeviceType() = default;

void JackAudioDeviceType::scanForDevices()
{
    scanned = true;

    // An input device gives the organ sound: a client with audio outputs; an output
    // device takes it: a client with audio inputs. Never the organ's own client.
    const auto clients = AudioClients::find();
    inputNames = clients.withOutputs;
    outputNames = clients.withInputs;
    inputNames.removeString (clientName);
    outputNames.removeString (clientName);
}

juce::StringArray JackAudioDeviceType::getDeviceNames (bool wantInputNames) const
{
    return wantInputNames ? inputNames : outputNames;
}

int JackAudioDeviceType::getDefaultDeviceIndex (bool) const
{
    return 0;
}

int JackAudioDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    if (auto* jack = dynamic_cast<JackAudioDevice*> (device))
        return asInput ? inputNames.indexOf (jack->inputClient) : outputNames.indexOf (jack->outputClient);
    return -1;
}

bool JackAudioDeviceType::hasSeparateInputsAndOutputs() const
{
    return true;
}

juce::AudioIODevice* JackAudioDeviceType::createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName)
{
    const auto output = outputNames.contains (outputDeviceName) ? outputDeviceName : juce::String();
    const auto input = inputNames.contains (inputDeviceName) ? inputDeviceName : juce::String();
    if (output.isEmpty() && input.isEmpty())
        return nullptr;

    // Its channels or period changed: the device manager takes the new ones into its
    // setup, and tells the settings page.
    return new JackAudioDevice (clientName, input, output, [this] { callDeviceChangeListeners(); });
}

void JackAudioDeviceType::replaceIn (juce::OwnedArray<juce::AudioIODeviceType>& types, const juce::String& clientName)
{
    for (int i = 0; i < types.size(); ++i)
    {
        if (types[i]->getTypeName() != "JACK" || dynamic_cast<JackAudioDeviceType*> (types[i]) != nullptr)
            continue;
        types.remove (i);
        types.insert (i, new JackAudioDeviceType (clientName));
        return;
    }
}
} // namespace QvoStandalone
