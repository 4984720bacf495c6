/*
 * Checks that when one processor has made two editors, an action message sent by the processor
 * reaches only the newer editor. Both editors show a busy dialog, the processor sends
 * "CloseDialog", and only the newer editor's dialog closes. The settings folder is deleted first
 * so the processor starts from defaults.
 */
#include "processor/PluginProcessor.h"
#include "processor/SettingsLocation.h"
#include "support/MessagePump.h"
#include "ui/PluginProjectAudioProcessorEditor.h"
#include "widgets/QvoDialogWindow.h"

#include <gtest/gtest.h>

TEST (Editor, TheNewestEditorIsTheOnlyListener)
{
    juce::File (SettingsLocation::settingsFolderPath()).deleteRecursively();
    PluginProjectAudioProcessor p;
    std::unique_ptr<juce::AudioProcessorEditor> first (p.createEditor());
    std::unique_ptr<juce::AudioProcessorEditor> second (p.createEditor());
    auto* a = dynamic_cast<PluginProjectAudioProcessorEditor*> (first.get());
    auto* b = dynamic_cast<PluginProjectAudioProcessorEditor*> (second.get());
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);

    MessagePump::drain (3);   // what construction posted, and what that posted

    a->getDialog().showDialog (QvoDialogWindow::busy, "PLEASE WAIT...", "Working", nullptr);
    b->getDialog().showDialog (QvoDialogWindow::busy, "PLEASE WAIT...", "Working", nullptr);
    EXPECT_TRUE (b->getDialog().isVisible());
    // The message comes from the processor itself, not from either editor, so whichever editor is
    // still a listener is the one that reacts.
    p.sendActionMessage ("CloseDialog");
    EXPECT_TRUE (MessagePump::until ([&] { return ! b->getDialog().isVisible(); }));
    MessagePump::drain (3);   // the message has reached every listener it was sent to
    EXPECT_TRUE (a->getDialog().isVisible()) << "the older editor no longer listens";
}
