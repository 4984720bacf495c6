#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>

namespace QvoStandalone
{
/** Finds the audio device closed behind the device manager's back, and tells once.

    A JACK server that goes away closes the framework's JACK device from the server
    client's own thread: the device stops, the manager still holds it as its current
    device, and nothing is said. The device manager stops a device itself only on the
    message thread, so a stop that comes from any other thread is watched until the
    device reports itself closed, and then told on the message thread. */
class DeviceLossWatch : private juce::Timer
{
public:
    DeviceLossWatch (juce::AudioDeviceManager& manager, std::function<void (juce::AudioIODevice& lost)> onLost);
    ~DeviceLossWatch() override;

    /** The device's audioDeviceStopped, on whatever thread it came. */
    void deviceStopped();

private:
    void timerCallback() override;

    juce::AudioDeviceManager& manager;
    std::function<void (juce::AudioIODevice&)> onLost;
    std::atomic<int> checksLeft { 0 };
};
} // namespace QvoStandalone
