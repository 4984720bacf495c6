#pragma once

// One page of the editor on its own: a processor with a fresh settings folder, the
// shipped main layout built into a surface (no editor), the shared dialog on it, the
// host's edit gestures, the file dialogs, and a context that records the prompts, the
// outcomes and the action messages a page sends, so a test drives the page directly.

#include "core/ActionMessages.h"
#include "processor/PluginProcessor.h"
#include "processor/SettingsLocation.h"
#include "resources/EmbeddedResources.h"
#include "support/FileDialogs.h"
#include "support/MessagePump.h"
#include "support/XErrors.h"
#include "ui/EditorFileDialogs.h"
#include "ui/EditorPageContext.h"
#include "ui/editor/CommandOutcome.h"
#include "ui/editor/ControlDispatch.h"
#include "ui/editor/EditGestures.h"
#include "ui/layout/PluginUI.h"
#include "widgets/QvoDialogWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace PageTesting
{
    /** Until what was posted has been delivered, and what that posted in turn. */
    inline void settle()
    {
        MessagePump::drain (3);
    }

    struct FreshSettings
    {
        FreshSettings() { juce::File (SettingsLocation::settingsFolderPath()).deleteRecursively(); }
    };

    struct Prompt
    {
        juce::String label, initialText;
        std::function<void (const juce::String&)> onOk;
    };

    struct PageBench : FreshSettings, juce::ActionListener
    {
        PageBench()
        {
            ignoreXErrors();
            surface.getTabs().setTabBarDepth (0);
            int size = 0;
            const char* data = EmbeddedResources::lookup ("ZW6II_xml", size);
            surface.loadLayout (data != nullptr ? juce::String::fromUTF8 (data, size) : juce::String());
            surface.addChildComponent (dialog);
            messages.addActionListener (this);
        }

        ~PageBench() override
        {
            closeFileDialog();
            messages.removeActionListener (this);
            gestures.finishAll();
        }

        void actionListenerCallback (const juce::String& message) override { heard.add (message); }

        EditorPageContext context (bool withSurface = true)
        {
            return { [this, withSurface] { return withSurface ? &surface : nullptr; },
                     [this, withSurface] { return withSurface ? &dialog : nullptr; },
                     gestures,
                     fileDialogs,
                     messages,
                     [this] (juce::Colour, const juce::String& label, const juce::String& initialText, int, int,
                             const juce::String&, std::function<void (const juce::String&)> onOk)
                     {
                         prompts.push_back ({ label, initialText, std::move (onOk) });
                     },
                     [this] (const CommandOutcome& outcome) { outcomes.push_back (outcome); },
                     [this] (int index) { surface.getTabs().setCurrentTabIndex (index); } };
        }

        /** What the surface would report for a press of a control. */
        static ControlDispatch::Decision press (const juce::String& controlId, double value = 1.0)
        {
            return ControlDispatch::decide (controlId, value);
        }

        juce::String currentTabName() { return surface.getTabs().getCurrentTabName(); }

        void answerDialog (bool ok)
        {
            dialog.keyPressed (juce::KeyPress (ok ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey), nullptr);
            settle();
        }

        bool closeFileDialog()
        {
            auto* box = FileDialogs::openNow();
            if (box == nullptr)
                return false;
            box->exitModalState (0);
            MessagePump::until ([] { return FileDialogs::openNow() == nullptr; });
            settle();
            return true;
        }

        PluginProjectAudioProcessor processor;
        PluginUI surface;
        QvoDialogWindow dialog;
        EditGestures gestures { processor };
        juce::ActionBroadcaster messages;
        EditorFileDialogs fileDialogs { processor, gestures, messages, [this] { return &dialog; } };

        std::vector<Prompt> prompts;
        std::vector<CommandOutcome> outcomes;
        juce::StringArray heard;
    };
}
