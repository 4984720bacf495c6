#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A new instance of the built VST3 bundle, created as a host creates one (44.1 kHz,
    512-sample blocks); nullptr when the bundle offers no plug-in. */
inline std::unique_ptr<juce::AudioPluginInstance> newBundleInstance()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, ZW6_VST3_BUNDLE);
    if (found.isEmpty())
        return {};
    juce::String error;
    return format.createInstanceFromDescription (*found[0], 44100.0, 512, error);
}
