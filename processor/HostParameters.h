#pragma once

#include "core/ControlInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** Builds the host parameter of one control-table row: discrete rows run from their
    minimum to their maximum in steps of 1, all others from 0 to 1 in steps of 0.001. */
std::unique_ptr<juce::AudioProcessorValueTreeState::Parameter> makeHostParameter (const ControlInfo& row);
