#include "standalone/JackAudioDeviceType.h"

#include <jack/jack.h>

#include <dlfcn.h>

namespace QvoStandalone
{
namespace
{
/** The clients of the JACK server that have audio ports of each direction. libjack is
    loaded at run time, as the framework loads it, so the program runs without it. */
struct AudioClients
{
    juce::StringArray withOutputs, withInputs;

    static AudioClients find()
    {
        AudioClients found;

        void* library = dlopen ("libjack.so.0", RTLD_LAZY);
        if (library == nullptr)
            library = dlopen ("libjack.so", RTLD_LAZY);
        if (library == nullptr)
            return found;

        const auto clientOpen = reinterpret_cast<decltype (&::jack_client_open)> (dlsym (library, "jack_client_open"));
        const auto clientClose = reinterpret_cast<decltype (&::jack_client_close)> (dlsym (library, "jack_client_close"));
        const auto getPorts = reinterpret_cast<decltype (&::jack_get_ports)> (dlsym (library, "jack_get_ports"));
        const auto freePorts = reinterpret_cast<decltype (&::jack_free)> (dlsym (library, "jack_free"));

        if (clientOpen != nullptr && clientClose != nullptr && getPorts != nullptr && freePorts != nullptr)
        {
            jack_status_t status {};
            if (auto* client = clientOpen ("ZW6-II device scan", JackNoStartServer, &status))
            {
                const auto collect = [&] (unsigned long direction, juce::StringArray& clients)
                {
                    if (const char** ports = getPorts (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, direction))
                    {
                        for (auto** port = ports; *port != nullptr; ++port)
                            clients.addIfNotAlreadyThere (juce::String (juce::CharPointer_UTF8 (*port)).upToFirstOccurrenceOf (":", false, false));
                        freePorts (ports);
                    }
                };
                collect (JackPortIsOutput, found.withOutputs);
                collect (JackPortIsInput, found.withInputs);
                clientClose (client);
            }
        }

        // The handle stays open for the life of the process, as the framework's own is.
        return found;
    }
};

juce::StringArray keepOnly (const juce::StringArray& names, const juce::StringArray& allowed)
{
    juce::StringArray kept;
    for (const auto& name : names)
        if (allowed.contains (name))
            kept.add (name);
    return kept;
}
} // namespace

JackAudioDeviceType::JackAudioDeviceType (std::unique_ptr<juce::AudioIODeviceType> frameworkType)
    : juce::AudioIODeviceType (frameworkType != nullptr ? frameworkType->getTypeName() : juce::String ("JACK")),
      inner (std::move (frameworkType))
{
    if (inner != nullptr)
        inner->addListener (this);
}

JackAudioDeviceType::~JackAudioDeviceType()
{
    if (inner != nullptr)
        inner->removeListener (this);
}

void JackAudioDeviceType::scanForDevices()
{
    inputNames.clear();
    outputNames.clear();
    if (inner == nullptr)
        return;

    inner->scanForDevices();

    // An input device gives the organ sound: a client with audio outputs; an output
    // device takes it: a client with audio inputs.
    const auto clients = AudioClients::find();
    inputNames = keepOnly (inner->getDeviceNames (true), clients.withOutputs);
    outputNames = keepOnly (inner->getDeviceNames (false), clients.withInputs);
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
    if (inner == nullptr)
        return -1;

    const int index = inner->getIndexOfDevice (device, asInput);
    return index < 0 ? -1 : getDeviceNames (asInput).indexOf (inner->getDeviceNames (asInput)[index]);
}

bool JackAudioDeviceType::hasSeparateInputsAndOutputs() const
{
    return true;
}

juce::AudioIODevice* JackAudioDeviceType::createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName)
{
    const auto output = outputNames.contains (outputDeviceName) ? outputDeviceName : juce::String();
    const auto input = inputNames.contains (inputDeviceName) ? inputDeviceName : juce::String();
    if (inner == nullptr || (output.isEmpty() && input.isEmpty()))
        return nullptr;
    return inner->createDevice (output, input);
}

void JackAudioDeviceType::replaceIn (juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    for (int i = 0; i < types.size(); ++i)
    {
        if (types[i]->getTypeName() != "JACK" || dynamic_cast<JackAudioDeviceType*> (types[i]) != nullptr)
            continue;
        std::unique_ptr<juce::AudioIODeviceType> framework (types.removeAndReturn (i));
        types.insert (i, new JackAudioDeviceType (std::move (framework)));
        return;
    }
}
} // namespace QvoStandalone
