#include "processor/PluginProcessor.h"
#include "processor/SettingsLocation.h"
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

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);   // what construction posted

    a->getDialog().showDialog (QvoDialogWindow::busy, "PLEASE WAIT...", "Working", nullptr);
    b->getDialog().showDialog (QvoDialogWindow::busy, "PLEASE WAIT...", "Working", nullptr);
    EXPECT_TRUE (b->getDialog().isVisible());
    p.sendActionMessage ("CloseDialog");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    EXPECT_FALSE (b->getDialog().isVisible());
    EXPECT_TRUE (a->getDialog().isVisible()) << "the older editor no longer listens";
}
