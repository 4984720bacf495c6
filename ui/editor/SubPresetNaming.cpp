/*
 * Chooses the sub-preset kind by a control's ID suffix and sorts typed names into ignore, reserved
 * or store.
 */
#include "ui/editor/SubPresetNaming.h"
#include "processor/SubPresets.h"

namespace SubPresetNaming
{
int kindOfControl (const juce::String& controlId)
{
    // Only a "Reverb" ending chooses reverb; any other ID, such as "btn_AddX", chooses rotary.
    return (! controlId.endsWith ("Rotary") && controlId.endsWith ("Reverb")) ? SubPresets::reverb : SubPresets::rotary;
}

Verdict check (const juce::String& name)
{
    if (name.isEmpty())
        return Verdict::ignore;
    if (name == SubPresets::resetName)
        return Verdict::reserved;
    return Verdict::store;
}
}
