#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** What the control surface may ask of the standalone program's shell.

    One library serves both the plug-in and the standalone program, so the surface cannot
    know at build time which one it runs in. The standalone shell fills these in at start-up
    (before it creates the processor's editor); in the plug-in they stay empty, and the
    surface leaves out what depends on them (the audio and MIDI settings page, the DSP load).

    All calls are made on the message thread.
*/
class StandaloneServices
{
public:
    /** Builds the audio and MIDI device settings panel that the surface embeds. */
    using SettingsPanelFactory = std::function<std::unique_ptr<juce::Component>()>;

    /** The audio device's processing load, 0..1 (the device manager's CPU usage). */
    using CpuLoadSource = std::function<double()>;

    static void install (SettingsPanelFactory settingsPanel, CpuLoadSource cpuLoad);
    static void clear();

    /** True once the standalone shell has installed its services. */
    static bool isStandalone();

    /** A new settings panel, or nullptr when not running as the standalone program. */
    static std::unique_ptr<juce::Component> createSettingsPanel();

    /** The device's load, or a negative value when there is no standalone device. */
    static double getCpuLoad();
};
