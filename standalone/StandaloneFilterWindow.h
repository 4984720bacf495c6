#pragma once

#include "standalone/StandalonePluginHolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace QvoStandalone
{
/** The standalone program's main window: owns the plug-in holder and shows the
    processor's editor, with a strip above it while the audio input is muted (only for a
    processor that could feed its output back into its input).

    The close button only asks the application to quit; the window keeps its bounds under
    "WindowBounds" and saves the processor state when it is destroyed.
*/
class StandaloneFilterWindow : public juce::DocumentWindow
{
public:
    using PluginInOuts = StandalonePluginHolder::PluginInOuts;

    StandaloneFilterWindow (const juce::String& title,
                            juce::Colour backgroundColour,
                            juce::PropertySet* settingsToUse,
                            bool takeOwnershipOfSettings,
                            const juce::String& preferredDefaultDeviceName = {},
                            const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions = nullptr,
                            const juce::Array<PluginInOuts>& constrainToConfiguration = {});
    ~StandaloneFilterWindow() override;

    void closeButtonPressed() override;

    juce::AudioProcessor* getAudioProcessor() const noexcept { return pluginHolder->getProcessor(); }
    juce::AudioDeviceManager& getDeviceManager() const noexcept { return pluginHolder->getDeviceManager(); }

    /** True when the processor's editor was resizable when the window was built. */
    bool isEditorResizable() const noexcept { return editorResizable; }

    virtual StandalonePluginHolder* getPluginHolder() { return pluginHolder.get(); }

    /** Moves the window, frame included, inside the usable area of the screen that shows
        most of it (a larger window size grows from the top-left corner); a window larger
        than that area keeps its title bar at the area's top-left. */
    void keepOnScreen();

private:
    class MainContentComponent;

    void restoreWindowBounds();

    std::unique_ptr<StandalonePluginHolder> pluginHolder;
    bool editorResizable = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneFilterWindow)
};
} // namespace QvoStandalone
