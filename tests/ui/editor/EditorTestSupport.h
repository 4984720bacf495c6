#pragma once

// A processor with a fresh settings folder and its editor built from the shipped layout,
// with look-ups of the surface's widgets, real pointer gestures on the test display and
// pictures written to the test output folder.

#include "core/ControlTable.h"
#include "processor/PluginProcessor.h"
#include "processor/SettingsLocation.h"
#include "support/FadesEnd.h"
#include "support/MessagePump.h"
#include "support/PointerOnScreen.h"
#include "support/XScreen.h"
#include "ui/PluginProjectAudioProcessorEditor.h"
#include "ui/layout/PluginUI.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace EditorTest
{
/** Every component below root (root included) whose component ID is id. */
inline void findAll (juce::Component& root, const juce::String& id, juce::Array<juce::Component*>& found)
{
    if (root.getComponentID() == id)
        found.add (&root);
    for (auto* child : root.getChildren())
        findAll (*child, id, found);
}

/** Every widget of a surface with that ID, on every page: the tab container holds only
    the current page as its child, so the pages are walked from the surface's list. */
inline void findAll (PluginUI& surface, const juce::String& id, juce::Array<juce::Component*>& found)
{
    for (auto* panel : surface.getPanels())
        findAll (*panel, id, found);
    for (auto* child : surface.getChildren())
        if (child != &surface.getTabs())
            findAll (*child, id, found);
}

inline juce::Component* findFirst (juce::Component& root, const juce::String& id)
{
    juce::Array<juce::Component*> found;
    if (auto* surface = dynamic_cast<PluginUI*> (&root))
        findAll (*surface, id, found);
    else
        findAll (root, id, found);
    return found.getFirst();
}

template <typename Widget>
Widget* find (PluginProjectAudioProcessorEditor& editor, const juce::String& id)
{
    return editor.getSurface() != nullptr ? dynamic_cast<Widget*> (findFirst (*editor.getSurface(), id)) : nullptr;
}

/** The voice monitor that shows the MIDI file player: the editor's own when it keeps one,
    otherwise the processor's. */
template <typename Processor, typename Editor>
auto* voiceMonitorOf (Processor& processor, Editor& editor)
{
    if constexpr (requires { editor.getVoiceMonitor(); })
        return editor.getVoiceMonitor();
    else
        return processor.voiceMonitor.get();
}

inline juce::File outputFolder()
{
    auto folder = juce::File (ZW6_TEST_OUTPUT_DIR).getChildFile ("editor");
    folder.createDirectory();
    return folder;
}

/** A processor on a fresh settings folder. */
struct FreshProcessor
{
    FreshProcessor()
    {
        juce::File (SettingsLocation::settingsFolderPath()).deleteRecursively();
        processor = std::make_unique<PluginProjectAudioProcessor>();
    }

    ~FreshProcessor()
    {
        editor.reset();
        MessagePump::drain();   // what the editor posted as it went
        processor.reset();
    }

    PluginProjectAudioProcessorEditor& openEditor()
    {
        editor.reset (dynamic_cast<PluginProjectAudioProcessorEditor*> (processor->createEditor()));
        MessagePump::drain (2);   // what the build step posted to itself, and what that posted
        return *editor;
    }

    juce::AudioProcessorParameter& parameter (const char* controlId)
    {
        return *processor->getParameters()[findControlIndex (controlId)];
    }

    std::unique_ptr<PluginProjectAudioProcessor> processor;
    std::unique_ptr<PluginProjectAudioProcessorEditor> editor;
};

/** The editor as a window of its own on the test display, at the top-left corner. */
struct EditorOnScreen
{
    explicit EditorOnScreen (PluginProjectAudioProcessorEditor& e) : editor (e)
    {
        editor.setTopLeftPosition (0, 0);
        editor.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor.setVisible (true);
        editor.toFront (true);
        // Focused once the display has mapped the window; its first press waits for the
        // window to have the pointer all the same.
        MessagePump::until ([this] { return editor.getPeer() != nullptr && editor.getPeer()->isFocused(); });
    }

    ~EditorOnScreen()
    {
        editor.removeFromDesktop();
        MessagePump::drain();
    }

    /** The centre of a widget on the screen (the surface's transform included). */
    juce::Point<int> centreOf (juce::Component& widget) const
    {
        return widget.localPointToGlobal (widget.getLocalBounds().getCentre());
    }

    /** A real press, move and release of a pointer button on the test display, each
        step taken by the editor before the next: false when one did not arrive. */
    bool drag (juce::Point<int> from, juce::Point<int> to, unsigned int button = 1)
    {
        return pointer.drag (from, to, button);
    }

    bool click (juce::Point<int> at, unsigned int button = 1) { return pointer.click (at, button); }

    /** What the display shows of the editor, as a PNG in the test output folder. */
    juce::File picture (const juce::String& fileName) const
    {
        const auto file = outputFolder().getChildFile (fileName);
        XScreen::grabToFile (editor.getScreenBounds(), file);
        return file;
    }

    PluginProjectAudioProcessorEditor& editor;
    PointerOnScreen pointer;
};
} // namespace EditorTest
