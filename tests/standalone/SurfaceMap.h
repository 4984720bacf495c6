#pragma once

#include "processor/PluginProcessor.h"
#include "standalone/ProgramRunner.h"
#include "ui/PluginProjectAudioProcessorEditor.h"

#include <memory>

/** Where the standalone program's controls are, and what its window shows around them:
    the same editor, built in this process at the size the program opens with and walked
    through the same pages, gives each control's place in the program's window and the
    picture the program paints there. */
struct SurfaceMap
{
    SurfaceMap();
    ~SurfaceMap();

    /** What a press on a control of the surface does, here as in the program. */
    void press (const juce::String& id);

    juce::Component* control (const juce::String& panelId, const juce::String& id) const;

    /** A point of a component in the program's window, whose frame lies around the
        editor: equal borders on the sides and below, the title bar above. */
    juce::Point<int> inWindow (juce::Component& c, const ProgramRunner::WindowGeometry& window, juce::Point<int> local) const;
    juce::Point<int> centreInWindow (juce::Component& c, const ProgramRunner::WindowGeometry& window) const;
    juce::Rectangle<int> boundsInWindow (juce::Component& c, const ProgramRunner::WindowGeometry& window) const;

    /** What the editor here paints in an area of the program's window (window
        coordinates; the part outside the editor stays transparent). */
    juce::Image picture (juce::Rectangle<int> areaInWindow, const ProgramRunner::WindowGeometry& window) const;

    /** Whether the program comes to show in the component's place what the editor here
        paints there (the page it is on is shown, and painted), within a bound. */
    bool programShows (const ProgramRunner::StandaloneRun& run, const ProgramRunner::WindowGeometry& window, juce::Component& c) const;

    /** Clicks the program's window where the component is. */
    bool click (ProgramRunner::StandaloneRun& run, const ProgramRunner::WindowGeometry& window, juce::Component& c) const;

    PluginProjectAudioProcessor processor;
    std::unique_ptr<PluginProjectAudioProcessorEditor> editor;

private:
    juce::Point<int> editorOrigin (const ProgramRunner::WindowGeometry& window) const;
};
