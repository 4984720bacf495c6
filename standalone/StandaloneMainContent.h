#pragma once

#include "standalone/StandaloneFilterWindow.h"

namespace QvoStandalone
{
/** The main window's content: the processor's editor, and above it a strip that tells
    when the audio device has gone away, or when the audio input is muted to avoid a
    feedback loop; its "Settings..." button opens the device settings. */
class StandaloneFilterWindow::MainContentComponent : public juce::Component,
                                                     private juce::Value::Listener,
                                                     private juce::Button::Listener,
                                                     private juce::ComponentListener
{
public:
    explicit MainContentComponent (StandaloneFilterWindow& owner);
    ~MainContentComponent() override;

    void resized() override;

private:
    class NotificationArea : public juce::Component
    {
    public:
        static constexpr int height = 30;
        static constexpr const char* mutedText = "Audio input is muted to avoid feedback loop";

        explicit NotificationArea (juce::Button::Listener* settingsButtonListener);

        void setText (const juce::String& text);

        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        juce::Label notification;
        juce::TextButton settingsButton;
    };

    void valueChanged (juce::Value&) override;
    void buttonClicked (juce::Button*) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    /** Shows the strip, with the device's problem before the muted input, or hides it. */
    void updateNotification();
    int notificationHeight() const noexcept { return shouldShowNotification ? NotificationArea::height : 0; }

    StandaloneFilterWindow& owner;
    NotificationArea notification;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Value inputMutedValue;
    juce::Value deviceProblemValue;
    bool shouldShowNotification = false;
    bool followingEditor = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
};
} // namespace QvoStandalone
