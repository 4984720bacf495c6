#pragma once

// An editor on the test display with a fresh settings folder, a folder of its own for
// the files the commands read and write, and ways to answer its dialogs and file
// dialogs as a user would.

#include "processor/PluginProcessor.h"
#include "processor/ProgramBank.h"
#include "processor/SettingsLocation.h"
#include "support/FadesEnd.h"
#include "support/FileDialogs.h"
#include "support/MessagePump.h"
#include "support/XErrors.h"
#include "support/XScreen.h"
#include "ui/PluginProjectAudioProcessorEditor.h"
#include "ui/layout/PluginUI.h"
#include "widgets/QvoDialogWindow.h"
#include "widgets/QvoTableList.h"

#include <gtest/gtest.h>

namespace ProgramsFixture
{
    /** Removes what a previous test left in the settings folder before the processor
        reads it. */
    struct FreshSettings
    {
        FreshSettings()
        {
            juce::File (SettingsLocation::settingsFolderPath()).deleteRecursively();
            files = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("command-files");
            files.deleteRecursively();
            files.createDirectory();
        }

        juce::File files;
    };

    using FileDialogs::findChild;

    struct EditorOnScreen : FreshSettings
    {
        EditorOnScreen()
        {
            ignoreXErrors();

            // The display's pointer goes to a corner no window of these tests covers:
            // windows of tests running beside this one, opening and closing under it,
            // would otherwise send this window crossing events that end a held press.
            XScreen::get().moveTo ({ 1279, 1023 });

            editor.reset (dynamic_cast<PluginProjectAudioProcessorEditor*> (processor.createEditor()));
            editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
            editor->setTopLeftPosition (0, 0);
            editor->setVisible (true);
            editor->toFront (true);
            MessagePump::until ([this] { return editor->getPeer()->isFocused(); });
            MessagePump::drain (3);   // what the build posted: "ProgramChanged" selects the current row
        }

        ~EditorOnScreen()
        {
            closeFileDialog (false);
            editor->removeFromDesktop();
            editor.reset();
            MessagePump::drain();
        }

        /** Until what was posted has been delivered, and what that posted in turn. */
        static void settle() { MessagePump::drain (3); }

        // Mouse actions go in through the window's peer, so that the framework finds the
        // component under the pointer as it does for a user, without the display's one
        // pointer (which tests running beside this one share).

        juce::Point<float> pointIn (juce::Component& c, juce::Point<int> local) const
        {
            return editor->getLocalPoint (&c, local).toFloat();
        }

        juce::Point<float> centreOf (juce::Component& c) const
        {
            return pointIn (c, c.getLocalBounds().getCentre());
        }

        void send (juce::Point<float> p, juce::ModifierKeys mods, int stepMs = 30)
        {
            time += stepMs;
            editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                                 mods.isAnyMouseButtonDown() ? 1.0f : 0.0f, 0.0f, time);
        }

        void click (juce::Point<float> p, int clicks = 1)
        {
            time += 1000;   // far from the last click: this one starts a new count
            send (p, {});
            for (int i = 0; i < clicks; ++i)
            {
                send (p, juce::ModifierKeys::leftButtonModifier);
                send (p, {});
            }
            settle();
        }

        /** Presses at one point and holds still for holdMs, then moves to another in
            steps and lets go there. The moves are made in the callback of a timer of the
            framework's that falls due holdMs after the press: timers fire in the order
            they fall due, so a widget's own timer started by the press fires before them
            when it is shorter, and after them when it is longer, however late the machine
            runs them. */
        void holdAndDrag (juce::Point<float> from, juce::Point<float> to, int holdMs)
        {
            time += 1000;
            send (from, {});
            send (from, juce::ModifierKeys::leftButtonModifier);
            bool released = false;
            juce::Timer::callAfterDelay (holdMs, [this, from, to, holdMs, &released]
            {
                time += holdMs;
                for (int i = 1; i <= 12; ++i)
                    send (from + (to - from) * ((float) i / 12.0f), juce::ModifierKeys::leftButtonModifier);
                send (to, {});
                released = true;
            });
            EXPECT_TRUE (MessagePump::until ([&released] { return released; }));
            settle();
        }

        juce::int64 time = 1000;
        ProgramBank& bank() { return *processor.programManager; }
        QvoDialogWindow& dialog() { return editor->getDialog(); }
        QvoTableList& table() { return *editor->getSurface()->getTableList ("table_Programs"); }

        /** Answers the shared dialog with OK (Return) or Cancel (Escape). */
        void answerDialog (bool ok)
        {
            dialog().keyPressed (juce::KeyPress (ok ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey), nullptr);
            settle();
        }

        /** The file dialog once it has opened, or nullptr when none opens (after a bound
            far beyond any normal delay). */
        juce::FileChooserDialogBox* openFileDialog()
        {
            MessagePump::until ([] { return FileDialogs::openNow() != nullptr; });
            return FileDialogs::openNow();
        }

        /** Chooses a file in the open file dialog (typing its name in its folder) and
            confirms, or cancels; false when no file dialog was open. */
        bool chooseFile (const juce::File& file)
        {
            auto* box = openFileDialog();
            if (box == nullptr || ! FileDialogs::confirm (*box, file))
                return false;
            MessagePump::until ([] { return FileDialogs::openNow() == nullptr; });
            settle();
            return true;
        }

        bool closeFileDialog (bool pumpFirst = true)
        {
            auto* box = FileDialogs::openNow();
            if (box == nullptr)
                return false;
            box->exitModalState (0);
            if (pumpFirst)
            {
                MessagePump::until ([] { return FileDialogs::openNow() == nullptr; });
                settle();
            }
            return true;
        }

        PluginProjectAudioProcessor processor;
        std::unique_ptr<PluginProjectAudioProcessorEditor> editor;
    };
}
