#pragma once

#include "core/ControlInfo.h"
#include "core/ControlRowData.h"

#include <array>

constexpr int numControls = numControlRows;
constexpr int numLegacyParamAliases = 126;

/** Default controller value of the rows that are never in the MIDI map. */
constexpr int ccNeverMapped = 128;

/** Every control that a host can automate, a program can store and a MIDI controller
    can move. The row index is the host parameter index and the signal chain's control
    index; the control ID is the host parameter ID. */
extern const std::array<ControlInfo, numControls> controlInfoTable;

/** First-generation parameter IDs mapped onto control IDs (first-generation files). */
extern const std::array<LegacyParamAlias, numLegacyParamAliases> legacyParamAliasTable;

/** Row index of the control with exactly this ID (case-sensitive, untrimmed), or -1. */
int findControlIndex (const juce::String& controlId);
/** The same lookup for a literal ID; builds no String, so the audio thread may call it. */
int findControlIndex (const char* controlId) noexcept;

/** minValue + (maxValue - minValue) * x of the row; x itself for an unknown ID. */
float normalisedToControlValue (const juce::String& controlId, float x);

/** (x - minValue) / (maxValue - minValue) of the row; x itself for an unknown ID. */
float controlValueToNormalised (const juce::String& controlId, float x);

/** True for rows that the host sees as whole-number steps from minimum to maximum:
    IDs beginning "cmb" or "btn", or a maximum above 1. */
bool isDiscreteControl (const ControlInfo& row);

/** The legacy alias row whose control ID is this one, or nullptr. */
const LegacyParamAlias* findLegacyAliasForControl (const juce::String& controlId);

/** The legacy alias row whose first-generation ID is this one, or nullptr. */
const LegacyParamAlias* findLegacyAlias (const juce::String& legacyId);

/** The address of the preset exchange endpoint on the configured service host. The host
    comes from the global setting "ServiceHost" (default "https://zw6.invalid", so that
    nothing leaves the machine until a user sets it). */
juce::String presetExchangeUrl (const juce::String& serviceHost);

constexpr const char* presetExchangePath = "/Products/ZW6-2/cloud/cloud.asp";
constexpr const char* defaultServiceHost = "https://zw6.invalid";

/** Returned by the HTTP text request in place of a reply when the request fails. */
constexpr const char* errorMarker = "***ERROR***";
