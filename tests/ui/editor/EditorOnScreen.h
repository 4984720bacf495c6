#pragma once

// A real processor with its editor in a window on the test display: control events are
// raised by mouse actions through the window's peer or handed to the handler as the
// surface would, and what they did is read back from the processor, the settings and
// the widgets.

#include "core/ControlTable.h"
#include "processor/PluginProcessor.h"
#include "processor/SettingsLocation.h"
#include "support/FadesEnd.h"
#include "support/MessagePump.h"
#include "support/TestOutput.h"
#include "support/XScreen.h"
#include "support/XErrors.h"
#include "ui/PluginProjectAudioProcessorEditor.h"
#include "ui/editor/SurfacePrompt.h"
#include "ui/layout/PluginUI.h"
#include "widgets/MobileStyleTextEditor.h"

#include <memory>

namespace EditorTesting
{
    /** Starts from an empty settings folder, so every test sees the defaults. */
    inline void freshSettings()
    {
        juce::File (SettingsLocation::settingsFolderPath()).deleteRecursively();
    }

    struct EditorOnScreen
    {
        explicit EditorOnScreen (bool fresh = true)
        {
            ignoreXErrors();
            if (fresh)
                freshSettings();
            processor = std::make_unique<PluginProjectAudioProcessor>();
            open();
        }

        ~EditorOnScreen()
        {
            close();
        }

        void open()
        {
            // The display's pointer goes to a corner no window of these tests covers:
            // windows of tests running beside this one, opening and closing under it,
            // would otherwise send this window crossing events that end a held press.
            XScreen::get().moveTo ({ 1279, 1023 });

            editor.reset (dynamic_cast<PluginProjectAudioProcessorEditor*> (processor->createEditor()));
            editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
            editor->setVisible (true);
            editor->toFront (true);
            MessagePump::until ([this] { return editor->getPeer()->isFocused(); });
            MessagePump::drain (2);   // what the build posted, and what that posted
        }

        void close()
        {
            if (editor != nullptr)
                editor->removeFromDesktop();
            editor.reset();
        }

        PluginUI& surface() { return *editor->getSurface(); }

        void event (const juce::String& id, double value)
        {
            editor->handleControlEvent ("ZW6", id, value);
        }

        float parameter (const juce::String& id)
        {
            auto* p = processor->getParameters()[findControlIndex (id)];
            return p != nullptr ? p->getValue() : -1.0f;
        }

        void setParameter (const juce::String& id, float value)
        {
            if (auto* p = processor->getParameters()[findControlIndex (id)])
                p->setValueNotifyingHost (value);
        }

        std::vector<float> allParameters()
        {
            std::vector<float> values;
            for (auto* p : processor->getParameters())
                values.push_back (p->getValue());
            return values;
        }

        int tab() { return surface().getTabs().getCurrentTabIndex(); }
        juce::String tabName() { return surface().getTabs().getCurrentTabName(); }

        juce::String setting (const juce::String& key) { return processor->getGlobalSetting (key, "<unset>"); }

        /** The editor point of a widget's centre. */
        juce::Point<float> centreOf (juce::Component& c)
        {
            return editor->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
        }

        void send (juce::Point<float> p, juce::ModifierKeys mods)
        {
            time += 30;
            editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                                 mods.isAnyMouseButtonDown() ? 1.0f : 0.0f, 0.0f, time);
        }

        void press (juce::Point<float> p)
        {
            time += 1000;
            send (p, {});
            send (p, juce::ModifierKeys::leftButtonModifier);
        }

        void release (juce::Point<float> p)
        {
            send (p, {});
            MessagePump::drain (2);   // what the release posted (a button's click, say)
        }

        void click (juce::Component& c)
        {
            const auto p = centreOf (c);
            press (p);
            release (p);
        }

        /** A picture of the editor as it is now, kept in the test output. */
        juce::Image picture (const juce::String& name)
        {
            MessagePump::untilFadesEnd();   // prompts fade in
            const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
            TestOutput::writePng (image, "ui", name + ".png");
            return image;
        }

        /** Types into the open prompt and confirms it with its OK button. */
        bool answerPrompt (const juce::String& text)
        {
            auto* prompt = editor->getSurfacePrompt().getPrompt();
            if (prompt == nullptr || ! prompt->isVisible() || prompt->getOkButton() == nullptr)
                return false;
            // Typed, not set: the field's length and character limits apply.
            prompt->getTextField().setText ({}, false);
            prompt->getTextField().insertTextAtCaret (text);
            prompt->getOkButton()->triggerClick();
            MessagePump::drain (3);   // the click is posted, and what it does may post in turn
            return true;
        }

        std::unique_ptr<PluginProjectAudioProcessor> processor;
        std::unique_ptr<PluginProjectAudioProcessorEditor> editor;
        juce::int64 time = 1000;
    };
}
