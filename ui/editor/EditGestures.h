#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <thread>
#include <vector>

/** Brackets every change the user makes in the editor with the host's change gesture:
    beginChangeGesture before a parameter's first change, endChangeGesture after its last.
    Hosts record touch and latch automation and group undo only between the two.

    The editor opens an Edit around each of its own user actions (a control event, a
    prompt's answer, a menu command, a dialog's confirmation). While one is open, every
    host parameter that changes on the message thread, however the change comes about (a
    widget, a program or sub-preset applied by the processor, the rotary switch following
    its brake), has its gesture begun just before the host hears of the value. Changes
    outside an Edit (host automation, MIDI-learned controllers, programs chosen by the
    host) are not gestures.

    A gesture ends when the last Edit closes and no widget is held: a drag keeps the
    gestures it began open from the press to the release, and a burst of wheel movements
    over one widget is one gesture that ends after wheelIdleMs without movement, when
    another widget is taken, or when the editor closes. Every begin gets its end.

    Message thread only, except the parameter listener, which returns at once on any
    other thread (without waiting or allocating). */
class EditGestures : private juce::AudioProcessorParameter::Listener,
                     private juce::Timer
{
public:
    explicit EditGestures (juce::AudioProcessor& processor);
    ~EditGestures() override;

    /** One user action of the editor; gestures of what changed during it end when it
        closes, unless a widget is still held. Edits may nest. */
    class [[nodiscard]] Edit
    {
    public:
        explicit Edit (EditGestures& owner);
        ~Edit();

    private:
        EditGestures& gestures;
        JUCE_DECLARE_NON_COPYABLE (Edit)
    };

    Edit edit() { return Edit (*this); }

    /** A widget was taken (a drag begins): what changes until it is let go is one gesture. */
    void widgetHeld (const void* widget);
    /** The widget was let go. */
    void widgetReleased (const void* widget);
    /** The wheel moves over a widget, before the widget takes the movement. */
    void wheelMoved (const void* widget);
    /** Ends a wheel burst now (a press anywhere else). */
    void endWheelBurst();

    /** Ends every open gesture and ignores every later report: the editor is closing,
        whatever its widgets were in the middle of. */
    void finishAll();

    /** Parameter indices whose gesture is open, in the order they began. */
    const std::vector<int>& openGestures() const noexcept { return open; }

    static constexpr int wheelIdleMs = 400;

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}
    void timerCallback() override;

    void release (const void* widget);
    /** Ends the open gestures when no Edit is open and nothing is held. */
    void settle();
    void endOpenGestures();

    juce::Array<juce::AudioProcessorParameter*> parameters;
    const std::thread::id messageThread;
    int editDepth = 0;
    std::vector<const void*> held;       // one entry per hold; a widget may hold twice (drag inside a wheel burst)
    const void* wheelWidget = nullptr;
    std::vector<int> open;
    bool finished = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditGestures)
};
