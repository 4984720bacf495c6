#pragma once

#include "miditools/scripts/UnsavedScripts.h"

#include <juce_core/juce_core.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <optional>

/** One open script: its text, the file it came from (empty URL for none), its title
    and the name that the path line shows when the tab becomes current. The code
    editor that shows the document belongs to the script editor window. */
struct ScriptTab
{
    juce::CodeDocument document;
    juce::URL file;
    juce::String title { "New Script" };
    juce::String editorName;

    /** What a restored state put into the tab; the tab is the restore's as long as it
        still holds just that, unsaved (see UnsavedScripts). */
    std::optional<UnsavedScripts::Script> restored;

    /** The script whose directives are in use, or are to be once a restored state brought
        it back (the last one run, or the one a state marked so). */
    bool running = false;
};
