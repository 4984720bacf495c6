// The MIDI map page's entry points, the drawbar preset icons and the sub-preset lists.

#include "ui/PluginProjectAudioProcessorEditor.h"

#include "processor/PluginProcessor.h"
#include "ui/MidiMapPage.h"
#include "ui/SubPresetLists.h"
#include "ui/editor/DrawbarRegistrationView.h"
#include "ui/layout/PluginUI.h"
#include "widgets/QvoCustomComboBox.h"
#include "widgets/QvoDialogWindow.h"

//==============================================================================
// The MIDI map page is a class of its own (MidiMapPage); these entry points hand over to it.

void PluginProjectAudioProcessorEditor::refreshMidiMapTable()
{
    if (midiMapPage != nullptr)
        midiMapPage->refresh();
}

void PluginProjectAudioProcessorEditor::showMidiMapEntries()
{
    if (midiMapPage != nullptr)
        midiMapPage->showEntries();
}

void PluginProjectAudioProcessorEditor::startQuickMidiLearn (const juce::String& controlId)
{
    if (midiMapPage != nullptr)
        midiMapPage->startQuickLearn (controlId);
}

//==============================================================================
void PluginProjectAudioProcessorEditor::storeDrawbarPreset (bool lowerManual, int preset)
{
    // Saving the keys asks for new icons.
    audioProcessor.storeDrawbarPreset (lowerManual, preset);
}

void PluginProjectAudioProcessorEditor::refreshDrawbarPresetIcons()
{
    auto* panel = surface != nullptr ? surface->getPanel ("panel_main") : nullptr;
    if (panel == nullptr)
        return;

    upperPresetIcons.clear();
    lowerPresetIcons.clear();

    auto makeIcon = [this, panel] (bool lower, int preset) -> juce::Component*
    {
        auto* icon = new DrawbarRegistrationView();
        panel->addAndMakeVisible (icon);

        // Even a drawbar pushed in shows a tenth of a bar.
        const auto drawbars = audioProcessor.getDrawbarPreset (lower ? 1 : 0, preset);
        for (int d = 0; d < 9; ++d)
            icon->values[(size_t) d] = 0.9f * drawbars[(size_t) d] + 0.1f;

        icon->setBounds ((lower ? 582 : 90) + 36 * (preset - 1), 490, 27, 21);
        icon->repaint();

        icon->onClick = [this, lower, preset] (const juce::MouseEvent&)
        {
            const juce::String manualName = lower ? "Lower" : "Upper";
            dialogWindow->showDialog (QvoDialogWindow::confirmation,
                                      lower ? "STORE LOWER PRESET?" : "STORE UPPER PRESET?",
                                      "Store " + manualName + " B registration to preset n. " + juce::String (preset) + " ",
                                      [this, lower, preset] (bool confirmed)
                                      {
                                          if (confirmed)
                                              storeDrawbarPreset (lower, preset);
                                      });
        };
        return icon;
    };

    for (int preset = 1; preset <= 9; ++preset)
    {
        upperPresetIcons.add (makeIcon (false, preset));
        lowerPresetIcons.add (makeIcon (true, preset));
    }
}

//==============================================================================
//==============================================================================
// The sub-preset lists are a class of their own (SubPresetLists); these entry points hand over to it.

void PluginProjectAudioProcessorEditor::refreshSubPresetLists()
{
    subPresetLists->refresh();
}

void PluginProjectAudioProcessorEditor::storeNamedSubPreset (const juce::String& name, const juce::String& controlId)
{
    subPresetLists->storeNamed (name, controlId);
}

const juce::String& PluginProjectAudioProcessorEditor::getLastSubPresetName() const noexcept
{
    return subPresetLists->getLastName();
}
