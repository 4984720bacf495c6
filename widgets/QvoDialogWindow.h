#pragma once

#include "widgets/SquareButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The one modal message, confirmation, error and busy panel of the control surface.
    Each show fully reconfigures it; OK, Cancel, Return and Escape hide it and answer the
    callback. Showing and hiding take the message-manager lock, so any thread may call
    them.

    Types: 0 message, 1 self-closing message (a bar empties over about 6.6 s, then the
    dialog hides without calling back), 2 error (red), 3 confirmation (OK and Cancel),
    4 busy (a swinging pendulum; its callback, when given, is called with false 150 ms
    after the show, and the dialog stays until its owner hides it). */
class QvoDialogWindow : public juce::Component,
                        public juce::KeyListener,
                        public juce::Timer
{
public:
    enum Type
    {
        message = 0,
        selfClosingMessage = 1,
        error = 2,
        confirmation = 3,
        busy = 4
    };

    QvoDialogWindow();
    ~QvoDialogWindow() override;

    /** Shows the dialog of this type. A call from a thread that is asked to stop while it
        waits for the message thread gives up and changes nothing. */
    void showDialog (int type, const juce::String& title, const juce::String& text,
                     std::function<void (bool)> callback);

    /** Fades the dialog out and leaves the modal state, without calling back. */
    void hideDialog();

    int getType() const noexcept                  { return type; }
    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getText() const noexcept  { return text; }
    juce::Colour getBackgroundColour() const noexcept { return backgroundColour; }
    float getProgress() const noexcept            { return progress; }
    float getStep() const noexcept                { return step; }
    bool isTicking() const noexcept               { return isTimerRunning(); }
    int getTimerIntervalMs() const noexcept       { return getTimerInterval(); }

    /** True while the text is longer than the dialog shows at once: it is then shown in
        a view that scrolls, every line of it. */
    bool isTextScrolling() const noexcept         { return body.isVisible(); }
    juce::TextEditor& getTextView() noexcept      { return body; }

    SquareButton& getOkButton() noexcept          { return *okButton; }
    SquareButton& getCancelButton() noexcept      { return *cancelButton; }

    /** One timer tick (the timer runs it every 33 ms for type 1, 40 ms for type 4). */
    void tick();

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;

    using juce::Component::keyPressed;

private:
    void timerCallback() override;
    void answer (bool result);

    /** The bottom of the text as paint draws it. */
    float textBottom() const;

    std::unique_ptr<SquareButton> okButton, cancelButton;
    juce::TextEditor body;
    int type = -1;
    juce::String title, text;
    juce::Colour backgroundColour;
    float progress = 0.0f;
    float step;
    std::function<void (bool)> callback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvoDialogWindow)
};
