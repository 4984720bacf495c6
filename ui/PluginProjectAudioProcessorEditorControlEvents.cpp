// The surface's control events. Every control that stands for a host parameter moves that
// parameter; the octave and drawbar-preset buttons move the parameter of their group.
// The page, settings, program, file and tool controls join this dispatch ahead of the
// host-parameter road; until then they reach it and, being no host parameter, do nothing.

#include "ui/PluginProjectAudioProcessorEditor.h"

void PluginProjectAudioProcessorEditor::handleControlEvent (const juce::String& /*productCode*/,
                                                            const juce::String& controlId, double value)
{
    if (controlId.startsWith ("btn_OctUpper"))
        setHostParameterFromControlValue ("cmb_UpperOctave", (float) pressUpperOctaveButton (controlId));
    else if (controlId.startsWith ("btn_OctLower"))
        setHostParameterFromControlValue ("cmb_LowerOctave", (float) pressLowerOctaveButton (controlId));
    else if (controlId.startsWith ("btn_DbPresetUpper"))
        setHostParameterFromControlValue ("cmb_UpperPreset", (float) pressUpperDrawbarPresetButton (controlId));
    else if (controlId.startsWith ("btn_DbPresetLower"))
        setHostParameterFromControlValue ("cmb_LowerPreset", (float) pressLowerDrawbarPresetButton (controlId));
    else
        setHostParameterFromWidget (controlId, value);
}
