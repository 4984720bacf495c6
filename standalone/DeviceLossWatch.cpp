#include "standalone/DeviceLossWatch.h"

namespace QvoStandalone
{
namespace
{
// The device closes itself right after it reports the stop; this is long enough for
// that on a loaded machine, and a device that never closes is no loss.
constexpr int checkIntervalMs = 10;
constexpr int checksAfterAStop = 500;
} // namespace

DeviceLossWatch::DeviceLossWatch (juce::AudioDeviceManager& managerIn, std::function<void (juce::AudioIODevice&)> onLostIn)
    : manager (managerIn), onLost (std::move (onLostIn))
{
}

DeviceLossWatch::~DeviceLossWatch()
{
    stopTimer();
}

void DeviceLossWatch::deviceStopped()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        return;   // the manager's own stop: a close, a restart or a change of device

    checksLeft.store (checksAfterAStop);
    startTimer (checkIntervalMs);
}

void DeviceLossWatch::timerCallback()
{
    auto* device = manager.getCurrentAudioDevice();

    if (device != nullptr && ! device->isOpen())
    {
        stopTimer();
        onLost (*device);
        return;
    }

    if (device == nullptr || checksLeft.fetch_sub (1) <= 1)
        stopTimer();
}
} // namespace QvoStandalone
