// The controls that name the page or mode on show: ORGAN and EFFECTS on the two edit
// pages, SHOW ALL and 3 OCTAVES in the keyboard window, and the names of the manuals
// there. Each is lit for what is on screen, whatever was clicked last.

#include "ui/PluginProjectAudioProcessorEditor.h"

#include "processor/PluginProcessor.h"
#include "ui/ComponentWithXMLContent.h"
#include "ui/layout/PluginUI.h"
#include "widgets/MidiKeyboardWithOverlays.h"

namespace
{
void lightButton (PluginUI& ui, juce::Component* panel, const juce::String& id, bool on)
{
    if (panel == nullptr)
        return;
    if (auto* button = dynamic_cast<juce::Button*> (ui.findComponent (id, panel)))
        button->setToggleState (on, juce::dontSendNotification);
}
}

void PluginProjectAudioProcessorEditor::showEditPageButtons()
{
    if (surface == nullptr)
        return;

    // The same two buttons head both pages: on each, the one naming that page is on.
    for (const bool effectsPage : { false, true })
    {
        auto* panel = surface->getPanel (effectsPage ? "panel_edit_effects" : "panel_edit_organ");
        lightButton (*surface, panel, "btn_Edit_Organ", ! effectsPage);
        lightButton (*surface, panel, "btn_Edit_Effects", effectsPage);
    }
}

void PluginProjectAudioProcessorEditor::showKeyboardMode()
{
    auto* window = getKeyboardWindow();
    auto* content = window != nullptr ? window->getContent() : nullptr;
    if (content == nullptr)
        return;

    const bool small = audioProcessor.keyboardWindowSmall.load();
    auto* panel = content->getPanels()[0];
    lightButton (*content, panel, "btn_Keyboard_ShowAll", ! small);
    lightButton (*content, panel, "btn_Keyboard_ShowSmall", small);

    // Three octaves show one manual, the one the UPPER / LOWER switch chose.
    bool lowerChosen = false;
    if (auto* keys = content->getKeyboard ("kbd_Small"))
        lowerChosen = keys->getMidiChannel() == 2;

    if (auto* upper = content->getLabel ("lbl_Keyboard_Upper"))
        upper->setText (small && lowerChosen ? "LOWER MANUAL" : "UPPER MANUAL", juce::dontSendNotification);
    if (auto* lower = content->getLabel ("lbl_Keyboard_Lower"))
        lower->setVisible (! small);
}
