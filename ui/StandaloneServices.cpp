/*
 * Holds the two shell callbacks in one function-local static, built on first use, so install,
 * clear and the queries all share it; an empty settings-panel factory is what marks the plug-in
 * build.
 */
#include "ui/StandaloneServices.h"

namespace
{
    struct Services
    {
        StandaloneServices::SettingsPanelFactory settingsPanel;
        StandaloneServices::CpuLoadSource cpuLoad;
    };

    Services& services()
    {
        static Services s;
        return s;
    }
}

void StandaloneServices::install (SettingsPanelFactory settingsPanel, CpuLoadSource cpuLoad)
{
    JUCE_ASSERT_MESSAGE_THREAD
    services().settingsPanel = std::move (settingsPanel);
    services().cpuLoad = std::move (cpuLoad);
}

void StandaloneServices::clear()
{
    // Assigning an empty Services empties both callbacks, so isStandalone turns false again.
    services() = {};
}

bool StandaloneServices::isStandalone()
{
    return services().settingsPanel != nullptr;
}

std::unique_ptr<juce::Component> StandaloneServices::createSettingsPanel()
{
    return services().settingsPanel != nullptr ? services().settingsPanel() : nullptr;
}

double StandaloneServices::getCpuLoad()
{
    return services().cpuLoad != nullptr ? services().cpuLoad() : -1.0;
}
