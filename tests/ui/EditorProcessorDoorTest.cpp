// The editor reaches the processor through plain-value methods only: no file of ui/ takes
// a lock of the processor or names its signal chain, so that every lock is taken next to
// the data it guards.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

TEST (EditorProcessorDoor, NoEditorSourceTakesAProcessorLockOrNamesTheChain)
{
    const auto uiFolder = juce::File (ZW6_SOURCE_DIR).getChildFile ("ui");
    ASSERT_TRUE (uiFolder.getChildFile ("PluginProjectAudioProcessorEditor.cpp").existsAsFile()) << uiFolder.getFullPathName();

    const juce::StringArray forbidden { "chainLock", "keyboardLock", "signalChain", "entriesLock" };
    int filesRead = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (uiFolder, true, "*.cpp;*.h", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        ++filesRead;
        juce::StringArray lines;
        lines.addLines (file.loadFileAsString());
        for (int i = 0; i < lines.size(); ++i)
            for (const auto& word : forbidden)
                EXPECT_FALSE (lines[i].contains (word))
                    << file.getRelativePathFrom (uiFolder) << ":" << (i + 1) << " names " << word;
    }

    EXPECT_GT (filesRead, 50) << "the walk found the editor's sources";
}
