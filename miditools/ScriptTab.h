#pragma once

#include <juce_core/juce_core.h>
#include <juce_gui_extra/juce_gui_extra.h>

/** One open script: its text, the file it came from (empty URL for none), its title
    and the name that the path line shows when the tab becomes current. The code
    editor that shows the document belongs to the script editor window. */
struct ScriptTab
{
    juce::CodeDocument document;
    juce::URL file;
    juce::String title { "New Script" };
    juce::String editorName;
};
