// What the editor reads of the signal chain: each value is copied under the chain's lock
// and handed over as a plain value, so that the editor never holds the chain itself.

#include "processor/PluginProcessor.h"
#include "engine/chain/OrganSignalChain.h"

std::optional<PluginProjectAudioProcessor::ChainDisplayValues> PluginProjectAudioProcessor::tryReadChainDisplayValues()
{
    // Called on every display refresh: a host replacing the chain just now holds the lock,
    // and the refresh goes without rather than wait.
    const juce::SpinLock::ScopedTryLockType lock (chainLock);
    if (! lock.isLocked() || signalChain == nullptr)
        return std::nullopt;

    ChainDisplayValues values;
    values.hornPosition = signalChain->getHornPosition();
    values.drumPosition = signalChain->getDrumPosition();
    values.limiterLevel = signalChain->getLimiterLevel();
    return values;
}

float PluginProjectAudioProcessor::getEqualizerMiddleFrequency()
{
    const juce::SpinLock::ScopedLockType lock (chainLock);
    return signalChain != nullptr ? signalChain->getMiddleFrequency() : 0.0f;
}

juce::StringArray PluginProjectAudioProcessor::getGeneratorModelNames()
{
    juce::StringArray names;
    const juce::SpinLock::ScopedLockType lock (chainLock);
    if (signalChain != nullptr)
        for (int model = 0; model < signalChain->getModelCount(); ++model)
            names.add (juce::String::fromUTF8 (signalChain->getModelName (model)));
    return names;
}
