// The about screen over the control surface.

#include "ui/PluginProjectAudioProcessorEditor.h"

#include "core/ControlTable.h"
#include "processor/PluginProcessor.h"
#include "ui/editor/QvoAnimatedAboutScreen.h"
#include "ui/layout/PluginUI.h"

void PluginProjectAudioProcessorEditor::showAboutScreen()
{
    if (surface == nullptr)
        return;

    wakeDisplayRefresh();   // the refresh moves the animation

    // The maker's web address is the host of the service the program talks to; only its
    // name is shown, never a user name or password a configured address might carry.
    const auto webAddress = juce::URL (audioProcessor.getGlobalSetting ("ServiceHost", defaultServiceHost)).getDomain();
    auto screen = std::make_unique<QvoAnimatedAboutScreen> (webAddress, "ZW6-II v.2.2 - 23-OCT-2023");
    auto& about = *screen;
    aboutScreen = std::move (screen);

    about.setBounds (0, 0, surface->getWidth(), surface->getHeight());
    surface->addChildComponent (about);

    // The screen is still hidden, so the picture is the surface alone.
    about.setBackground (surface->createComponentSnapshot (about.getBounds(), true, 1.0f));

    about.advanceAnimation();
    about.toFront (true);
    about.setVisible (true);
}
