// The standalone main window built in this process: the holder it owns, the services it
// offers to the control surface while it lives, the settings panel those services build,
// and what the window leaves in its settings file.

#include "standalone/StandaloneFilterApp.h"
#include "standalone/StandaloneFilterWindow.h"
#include "standalone/StandalonePluginHolder.h"
#include "support/MessagePump.h"
#include "support/TestOutput.h"
#include "support/XErrors.h"
#include "ui/PluginProjectAudioProcessorEditor.h"
#include "ui/StandaloneServices.h"
#include "ui/layout/PluginUI.h"

#include <gtest/gtest.h>

namespace
{
/** The texts of the labels, and the names of the buttons, that are showing in a component. */
juce::StringArray showingTexts (juce::Component& root)
{
    juce::StringArray texts;
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        if (! c.isShowing())
            return;
        if (auto* label = dynamic_cast<juce::Label*> (&c))
            texts.add (label->getText());
        if (auto* button = dynamic_cast<juce::Button*> (&c))
            texts.add (button->getButtonText());
        for (auto* child : c.getChildren())
            visit (*child);
    };
    visit (root);
    return texts;
}
} // namespace

TEST (StandaloneWindow, OffersItsSettingsPanelAndDeviceLoadToTheSurfaceOnlyWhileItLives)
{
    ignoreXErrors();
    const auto folder = juce::File::createTempFile ("standalone-window");
    ASSERT_TRUE (folder.createDirectory());
    auto options = QvoStandalone::StandaloneFilterApp::createSettingsOptions();
    juce::PropertiesFile settings (folder.getChildFile ("ZW6-II.settings"), options);

    EXPECT_FALSE (StandaloneServices::isStandalone());
    {
        QvoStandalone::StandaloneFilterWindow window ("ZW6-II", juce::Colours::darkgrey, &settings, false);
        window.setVisible (true);

        // The holder lookup finds this window's holder in the standalone program only.
        EXPECT_EQ (QvoStandalone::StandalonePluginHolder::getInstance(), window.getPluginHolder());
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_VST3;
        EXPECT_EQ (QvoStandalone::StandalonePluginHolder::getInstance(), nullptr);
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;

        // A resizable editor gives the window a maximise button besides the other two.
        EXPECT_EQ (window.getMaximiseButton() != nullptr, window.isEditorResizable());
        EXPECT_EQ (window.isResizable(), window.isEditorResizable());
        EXPECT_NE (window.getMinimiseButton(), nullptr);
        EXPECT_NE (window.getCloseButton(), nullptr);
        EXPECT_FALSE (window.getWantsKeyboardFocus());

        ASSERT_TRUE (StandaloneServices::isStandalone());
        EXPECT_GE (StandaloneServices::getCpuLoad(), 0.0);

        // The surface built inside the window already asked for the panel: its settings
        // page holds one made on this window's holder.
        auto* editor = dynamic_cast<PluginProjectAudioProcessorEditor*> (window.getAudioProcessor()->getActiveEditor());
        ASSERT_NE (editor, nullptr);
        ASSERT_NE (editor->getSurface(), nullptr);
        auto* surfacePanel = editor->getSurface()->getSettingsComponent();
        ASSERT_NE (dynamic_cast<QvoStandalone::StandalonePluginHolder::SettingsComponent*> (surfacePanel), nullptr)
            << "the surface has no audio and MIDI settings page";
        TestOutput::writePng (surfacePanel->createComponentSnapshot (surfacePanel->getLocalBounds()),
                              "standalone", "settings-page-panel.png");

        auto panel = StandaloneServices::createSettingsPanel();
        ASSERT_NE (dynamic_cast<QvoStandalone::StandalonePluginHolder::SettingsComponent*> (panel.get()), nullptr);
        panel->setSize (500, 550);
        panel->setVisible (true);
        panel->addToDesktop (0);

        // This processor has no audio input, so there is nothing to mute; it takes and
        // gives MIDI, so both MIDI choices are offered, and nothing hides behind a button.
        const auto texts = showingTexts (*panel);
        EXPECT_TRUE (texts.contains ("Active MIDI inputs:")) << texts.joinIntoString ("|");
        EXPECT_TRUE (texts.contains ("MIDI Output:")) << texts.joinIntoString ("|");
        EXPECT_TRUE (texts.contains ("Audio device type:")) << texts.joinIntoString ("|");
        EXPECT_FALSE (texts.contains ("Feedback Loop:"));
        EXPECT_FALSE (texts.contains ("Mute audio input"));
        EXPECT_FALSE (texts.contains ("Show advanced settings..."));
        EXPECT_EQ (panel->findColour (juce::ResizableWindow::backgroundColourId), juce::Colours::black);
        TestOutput::writePng (panel->createComponentSnapshot (panel->getLocalBounds()), "standalone", "settings-panel.png");

        // A panel may outlive a rebuild of the surface, but not the window.
        panel = nullptr;

        // The strip's "Settings..." button opens the same panel in a dialog of its own.
        window.getPluginHolder()->showAudioSettingsDialog();
        const auto findDialog = []
        {
            juce::DialogWindow* found = nullptr;
            for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
                if (auto* d = dynamic_cast<juce::DialogWindow*> (juce::Desktop::getInstance().getComponent (i)))
                    if (d->getName() == "Audio/MIDI Settings")
                        found = d;
            return found;
        };
        MessagePump::until ([&] { return findDialog() != nullptr; });
        auto* dialog = findDialog();
        ASSERT_NE (dialog, nullptr);
        ASSERT_NE (dynamic_cast<QvoStandalone::StandalonePluginHolder::SettingsComponent*> (dialog->getContentComponent()), nullptr);
        // (A display without a window manager gives the native title bar's room to the content.)
        EXPECT_GE (dialog->getContentComponent()->getWidth(), 500);
        EXPECT_GE (dialog->getContentComponent()->getHeight(), 550);
        EXPECT_FALSE (dialog->isResizable());
        EXPECT_TRUE (dialog->isCurrentlyModal());
        dialog->exitModalState (0);
        MessagePump::drain (3);
    }
    EXPECT_FALSE (StandaloneServices::isStandalone());
    EXPECT_LT (StandaloneServices::getCpuLoad(), 0.0);
    EXPECT_EQ (StandaloneServices::createSettingsPanel(), nullptr);

    EXPECT_TRUE (settings.containsKey ("WindowBounds"));
    EXPECT_TRUE (settings.getValue ("filterState").isNotEmpty());
    EXPECT_EQ (settings.getValue ("shouldMuteInput"), juce::String ("1"));

    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
    folder.deleteRecursively();
}

TEST (StandaloneWindow, ALargerWindowSizeKeepsTheWindowOnItsScreen)
{
    ignoreXErrors();
    const auto folder = juce::File::createTempFile ("standalone-window-size");
    ASSERT_TRUE (folder.createDirectory());
    auto options = QvoStandalone::StandaloneFilterApp::createSettingsOptions();
    juce::PropertiesFile settings (folder.getChildFile ("ZW6-II.settings"), options);

    {
        QvoStandalone::StandaloneFilterWindow window ("ZW6-II", juce::Colours::darkgrey, &settings, false);
        window.setVisible (true);
        auto* editor = dynamic_cast<PluginProjectAudioProcessorEditor*> (window.getAudioProcessor()->getActiveEditor());
        ASSERT_NE (editor, nullptr);

        const auto area = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window.getScreenBounds())->userArea;
        const auto frame = window.getPeer()->getFrameSize();

        // Near the bottom-right corner at 100 %, then 115 %: the window grows from its
        // top-left corner and is moved back inside the screen.
        editor->setGuiScale (3);
        window.setTopLeftPosition (area.getRight() - window.getWidth() - 20, area.getBottom() - window.getHeight() - 20);
        MessagePump::drain (3);
        editor->setGuiScale (4);
        MessagePump::drain (3);
        const auto grown = frame.addedTo (window.getScreenBounds());
        EXPECT_GE (editor->getWidth(), 1177);
        ASSERT_LE (grown.getWidth(), area.getWidth()) << "the test display holds the 115 % window";
        EXPECT_TRUE (area.contains (grown)) << grown.toString() << " in " << area.toString();

        // Larger than the screen: the title bar stays at its top-left, not off the edge.
        editor->setGuiScale (5);
        MessagePump::drain (3);
        const auto largest = frame.addedTo (window.getScreenBounds());
        EXPECT_GE (largest.getX(), area.getX());
        EXPECT_GE (largest.getY(), area.getY());
        if (largest.getWidth() > area.getWidth())
            EXPECT_EQ (largest.getX(), area.getX());
        else
            EXPECT_LE (largest.getRight(), area.getRight());
    }
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
    folder.deleteRecursively();
}
