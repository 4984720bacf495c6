/*
 * Linear-search lookups over the control table and the legacy alias table, plus the conversion of
 * a control's value between 0..1 and its row's minimum..maximum range, and the building of the
 * preset exchange address. An unknown ID gives -1, nullptr or the value unchanged.
 */
#include "core/ControlTable.h"

int findControlIndex (const juce::String& controlId)
{
    for (int i = 0; i < numControls; ++i)
        if (controlInfoTable[(size_t) i].id == controlId)
            return i;
    return -1;
}

int findControlIndex (const char* controlId) noexcept
{
    for (int i = 0; i < numControls; ++i)
        if (controlInfoTable[(size_t) i].id == controlId)
            return i;
    return -1;
}

float normalisedToControlValue (const juce::String& controlId, float x)
{
    const int i = findControlIndex (controlId);
    if (i < 0)
        return x;
    const auto& row = controlInfoTable[(size_t) i];
    // With minValue 20, maxValue 80 and x 0.5, this gives 20 + 60 * 0.5 = 50.
    return row.minValue + (row.maxValue - row.minValue) * x;
}

float controlValueToNormalised (const juce::String& controlId, float x)
{
    const int i = findControlIndex (controlId);
    if (i < 0)
        return x;
    const auto& row = controlInfoTable[(size_t) i];
    return (x - row.minValue) / (row.maxValue - row.minValue);
}

bool isDiscreteControl (const ControlInfo& row)
{
    // A maximum above 1 marks the row as whole-number steps even without a "cmb" or "btn" prefix.
    return row.id.startsWith ("cmb") || row.id.startsWith ("btn") || row.maxValue > 1.0f;
}

const LegacyParamAlias* findLegacyAliasForControl (const juce::String& controlId)
{
    for (auto& a : legacyParamAliasTable)
        if (controlId == a.controlId)
            return &a;
    return nullptr;
}

const LegacyParamAlias* findLegacyAlias (const juce::String& legacyId)
{
    for (auto& a : legacyParamAliasTable)
        if (legacyId == a.legacyId)
            return &a;
    return nullptr;
}

juce::String presetExchangeUrl (const juce::String& serviceHost)
{
    auto host = serviceHost.trim();
    if (host.isEmpty())
        host = defaultServiceHost;
    // Trailing slashes are stripped so that "host/" joined with presetExchangePath has exactly one
    // slash; a blank or whitespace-only host falls back to defaultServiceHost.
    while (host.endsWithChar ('/'))
        host = host.dropLastCharacters (1);
    return host + presetExchangePath;
}
