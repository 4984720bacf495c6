#pragma once

// What the LV2 checks ask of the organ through the host: a clear tone to measure, the
// blocks it renders, and the state it stores, read back as the organ's own document.

#include "host/lv2/Lv2Direct.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <vector>

namespace Lv2Organ
{
/** Only the 8' drawbars of the upper manual out and no vibrato: one clear tone per key. */
inline void setClearTone (Lv2Direct::Instance& instance)
{
    for (int d = 1; d <= 9; ++d)
        for (const char* set : { "sld_db_up_a", "sld_db_up_b" })
            instance.set (set + std::to_string (d), d == 3 ? 1.0f : 0.0f);
    instance.set ("btn_TabVibratoUpper", 0.0f);
}

/** Every channel of every block rendered, one after the other. */
struct Rendered
{
    std::vector<float> channels[4];

    void keep (const Lv2Direct::Instance& instance)
    {
        for (int ch = 0; ch < 4; ++ch)
            channels[ch].insert (channels[ch].end(), instance.out[ch].begin(), instance.out[ch].end());
    }

    bool operator== (const Rendered& other) const
    {
        for (int ch = 0; ch < 4; ++ch)
            if (channels[ch] != other.channels[ch])
                return false;
        return true;
    }

    bool allFinite() const
    {
        for (const auto& channel : channels)
            for (float s : channel)
                if (! std::isfinite (s))
                    return false;
        return true;
    }
};

/** The state blob the plug-in stored (the framework's XML wrapping of the organ's
    document), decoded from the text the host keeps. */
inline juce::MemoryBlock storedBlob (Lv2Direct::Instance& instance)
{
    juce::MemoryBlock blob;
    blob.fromBase64Encoding (instance.storedStateText());
    return blob;
}

/** The organ's document inside the stored state. */
inline std::unique_ptr<juce::XmlElement> storedDocument (Lv2Direct::Instance& instance)
{
    const auto blob = storedBlob (instance);
    if (blob.getSize() < 9)
        return {};
    return juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, juce::jmax (0, (int) blob.getSize() - 9)));
}

/** Every parameter's stored (normalised) value, by control ID. */
inline std::map<juce::String, float> storedValues (Lv2Direct::Instance& instance)
{
    std::map<juce::String, float> values;
    if (auto document = storedDocument (instance))
        if (auto* program = document->getChildByName ("Program"))
            for (auto* row : program->getChildWithTagNameIterator ("Parameter"))
                values[row->getStringAttribute ("ID")] = (float) row->getDoubleAttribute ("Value");
    return values;
}
} // namespace Lv2Organ
