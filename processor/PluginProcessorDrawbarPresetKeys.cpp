// The drawbar presets kept among the global settings (see DrawbarPresetKeys for the
// keys and their format).

#include "processor/PluginProcessor.h"
#include "processor/DrawbarPresetKeys.h"
#include "engine/chain/OrganSignalChain.h"

using DrawbarPresetKeys::numManuals;
using DrawbarPresetKeys::numSlots;
using DrawbarPresetKeys::numDrawbars;

void PluginProjectAudioProcessor::saveDrawbarPresetKeys()
{
    // The values are copied under the chain's lock (a host may replace the chain on its
    // own thread) and stored after it is let go.
    DrawbarPresetKeys::Drawbars values[numManuals][numSlots + 1] {};
    {
        const juce::SpinLock::ScopedLockType lock (chainLock);
        if (signalChain == nullptr)
            return;
        for (int manual = 0; manual < numManuals; ++manual)
            for (int slot = 1; slot <= numSlots; ++slot)
                for (int d = 0; d < numDrawbars; ++d)
                    values[manual][slot][(size_t) d] = signalChain->getDrawbarPreset (manual, slot, d);
    }

    for (int manual = 0; manual < numManuals; ++manual)
        for (int slot = 1; slot <= numSlots; ++slot)
            setGlobalSetting (DrawbarPresetKeys::key (manual, slot), DrawbarPresetKeys::encode (values[manual][slot]));

    pendingMessages.post (PendingActionMessages::Message::refreshDbPresetIcons);
}

void PluginProjectAudioProcessor::loadDrawbarPresetKeys()
{
    // Read first, then applied under the chain's lock.
    std::optional<DrawbarPresetKeys::Drawbars> stored[numManuals][numSlots + 1];
    for (int manual = 0; manual < numManuals; ++manual)
        for (int slot = 1; slot <= numSlots; ++slot)
            stored[manual][slot] = DrawbarPresetKeys::decode (getGlobalSetting (DrawbarPresetKeys::key (manual, slot), {}));

    {
        const juce::SpinLock::ScopedLockType lock (chainLock);
        if (signalChain == nullptr)
            return;
        for (int manual = 0; manual < numManuals; ++manual)
            for (int slot = 1; slot <= numSlots; ++slot)
                if (const auto& drawbars = stored[manual][slot])
                    for (int d = 0; d < numDrawbars; ++d)
                        signalChain->setDrawbarPreset (manual, slot, d, (*drawbars)[(size_t) d]);   // clamped there
    }
    pendingMessages.post (PendingActionMessages::Message::refreshDbPresetIcons);
}

DrawbarPresetKeys::Drawbars PluginProjectAudioProcessor::getDrawbarPreset (int manual, int preset)
{
    DrawbarPresetKeys::Drawbars drawbars {};
    if (manual < 0 || manual >= numManuals || preset < 1 || preset > numSlots)
        return drawbars;

    const juce::SpinLock::ScopedLockType lock (chainLock);
    if (signalChain != nullptr)
        for (int d = 0; d < numDrawbars; ++d)
            drawbars[(size_t) d] = signalChain->getDrawbarPreset (manual, preset, d);
    return drawbars;
}

void PluginProjectAudioProcessor::storeDrawbarPreset (bool lowerManual, int preset)
{
    if (preset < 1 || preset > numSlots)
        return;

    // The B set as the user last left it: a drawbar moved a moment ago may still wait on
    // the parameter road for the next block, and a host that has stopped calling blocks
    // would otherwise have the key store the set from before the move.
    const auto target = lowerManual ? ChainControl::lowerDrawbarB : ChainControl::upperDrawbarB;
    DrawbarPresetKeys::Drawbars drawbars {};
    for (int row = 0; row < numControlRows; ++row)
        if (const auto& r = controlRows[(std::size_t) row]; r.target == target && r.number >= 0 && r.number < numDrawbars)
            drawbars[(std::size_t) r.number] = parameterRoad.latest (row);

    // The chain's own store would save the keys from inside its callback, which takes the
    // chain's lock again; so the set is copied here under the lock, and the keys are saved
    // once it is let go.
    {
        const juce::SpinLock::ScopedLockType lock (chainLock);
        if (signalChain == nullptr)
            return;
        const int manual = lowerManual ? 1 : 0;
        for (int d = 0; d < numDrawbars; ++d)
            signalChain->setDrawbarPreset (manual, preset, d, drawbars[(size_t) d]);   // clamped there
    }
    saveDrawbarPresetKeys();
}
