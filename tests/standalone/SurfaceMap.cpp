/*
 * Builds the product's editor in this process at the default window size so its controls can be
 * located in the running program's window. The window coordinates are the editor's own coordinates
 * shifted by the frame, assuming equal side and bottom borders. These positions drive three
 * things: pictures of what the editor paints there, waiting until the program's screen matches
 * those pictures, and clicks on the program's window.
 */
#include "standalone/SurfaceMap.h"

#include "standalone/ProgramDisplay.h"
#include "support/MessagePump.h"

#include "support/XErrors.h"
#include "ui/editor/WindowSizes.h"
#include "ui/layout/PluginUI.h"


SurfaceMap::SurfaceMap()
{
    ignoreXErrors();
    // The editor comes from the member processor, which is declared before it and so already
    // exists here.
    editor.reset (dynamic_cast<PluginProjectAudioProcessorEditor*> (processor.createEditor()));
    editor->setGuiScale (WindowSizes::defaultStep);
    MessagePump::drain (3);   // what the build posted, and what that posted
}

SurfaceMap::~SurfaceMap()
{
    // The processor must drop its active editor before the editor is destroyed, so this comes
    // before the reset.
    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

void SurfaceMap::press (const juce::String& id)
{
    editor->handleControlEvent ({}, id, 1.0);
    // What the press posted, and any fade it started, to their end.
    MessagePump::drain (3);
    // Waits for any animation the press started to finish, so the pictures taken afterwards are
    // final.
    MessagePump::until ([] { return ! juce::Desktop::getInstance().getAnimator().isAnimating(); });
}

juce::Component* SurfaceMap::control (const juce::String& panelId, const juce::String& id) const
{
    auto* surface = editor->getSurface();
    return surface->findComponent (id, surface->getPanel (panelId), 0);
}

juce::Point<int> SurfaceMap::editorOrigin (const ProgramRunner::WindowGeometry& window) const
{
    // For example, a window 1000×720 around an editor 980×680 gives a border of 10 and a top of
    // 720 - 680 - 10 = 30, which is the title bar.
    const int border = (window.bounds.getWidth() - editor->getWidth()) / 2;
    const int top = window.bounds.getHeight() - editor->getHeight() - border;
    return { border, top };
}

juce::Point<int> SurfaceMap::inWindow (juce::Component& c, const ProgramRunner::WindowGeometry& window, juce::Point<int> local) const
{
    return editor->getLocalPoint (&c, local) + editorOrigin (window);
}

juce::Point<int> SurfaceMap::centreInWindow (juce::Component& c, const ProgramRunner::WindowGeometry& window) const
{
    return inWindow (c, window, c.getLocalBounds().getCentre());
}

juce::Rectangle<int> SurfaceMap::boundsInWindow (juce::Component& c, const ProgramRunner::WindowGeometry& window) const
{
    return editor->getLocalArea (&c, c.getLocalBounds()) + editorOrigin (window);
}

juce::Image SurfaceMap::picture (juce::Rectangle<int> areaInWindow, const ProgramRunner::WindowGeometry& window) const
{
    // Moving the origin places the area's top-left at the image's (0,0); anything outside the
    // editor stays clear because the image starts cleared.
    const auto inEditor = areaInWindow - editorOrigin (window);
    juce::Image image (juce::Image::ARGB, areaInWindow.getWidth(), areaInWindow.getHeight(), true);
    juce::Graphics g (image);
    g.setOrigin (-inEditor.getPosition());
    editor->paintEntireComponent (g, true);
    return image;
}

bool SurfaceMap::programShows (const ProgramRunner::StandaloneRun& run, const ProgramRunner::WindowGeometry& window, juce::Component& c) const
{
    const auto area = boundsInWindow (c, window);
    const auto expected = picture (area, window);
    // A pointer resting over the control may light it up a little.
    return ProgramDisplay::eventuallyShows (run, area + window.bounds.getPosition(),
                                            [&] (const juce::Image& shown) { return ProgramDisplay::difference (shown, expected) < 0.05; });
}

bool SurfaceMap::click (ProgramRunner::StandaloneRun& run, const ProgramRunner::WindowGeometry& window, juce::Component& c) const
{
    const auto at = centreInWindow (c, window);
    // Clicks at the component's centre, given in the window's own coordinates.
    return run.click (window.id, at.x, at.y);
}
