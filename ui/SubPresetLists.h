#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/EditorPageContext.h"
#include "ui/editor/ControlDispatch.h"

class PluginProjectAudioProcessor;

/** The effects page's sub-preset lists (reverb and rotary): the lists filled from the
    preset folder, choosing an entry, storing the current settings under a typed name and
    deleting an entry after a confirmation. The files are the processor's; this keeps only
    the name the next name prompt offers. Message thread only. */
class SubPresetLists
{
public:
    SubPresetLists (PluginProjectAudioProcessor& processor, EditorPageContext context);

    /** Carries out a sub-preset action of the control events (add prompt, delete, choose)
        for the list its control ID names. */
    void handle (const ControlDispatch::Decision& decision, const juce::String& controlId);

    /** Fills both lists anew from the preset folder, "Reset" first. */
    void refresh();

    /** Asks for a name and stores the add button's effect under it. */
    void askName (const juce::String& controlId);

    /** The OK handler of the name prompt: stores the current settings of the add button's
        effect under the name and refills the lists; "Reset" is refused with a message and
        an empty name does nothing. */
    void storeNamed (const juce::String& name, const juce::String& controlId);

    /** Deletes the entry selected in a list, after the user confirms; nothing selected and
        "Reset" are refused with a message. */
    void deleteSelected (const juce::String& controlId);

    /** Applies the entry selected in a list. */
    void chooseSelected (const juce::String& controlId);

    /** The name the name prompt offers: the sub-preset chosen or stored last. */
    const juce::String& getLastName() const noexcept { return lastName; }

private:
    PluginProjectAudioProcessor& processor;
    EditorPageContext context;
    juce::String lastName;

    JUCE_DECLARE_NON_COPYABLE (SubPresetLists)
};
