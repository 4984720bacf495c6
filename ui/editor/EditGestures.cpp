#include "ui/editor/EditGestures.h"

#include <algorithm>

EditGestures::EditGestures (juce::AudioProcessor& processor)
    : parameters (processor.getParameters()), messageThread (std::this_thread::get_id())
{
    open.reserve ((size_t) parameters.size());
    held.reserve (8);

    for (auto* parameter : parameters)
        parameter->addListener (this);
}

EditGestures::~EditGestures()
{
    finishAll();

    for (auto* parameter : parameters)
        parameter->removeListener (this);
}

//==============================================================================
EditGestures::Edit::Edit (EditGestures& owner) : gestures (owner)
{
    ++gestures.editDepth;
}

EditGestures::Edit::~Edit()
{
    --gestures.editDepth;
    gestures.settle();
}

//==============================================================================
void EditGestures::widgetHeld (const void* widget)
{
    if (finished || widget == nullptr)
        return;

    // There is one pointer: taking a widget lets go of every other, the wheel burst
    // before it or a hold whose release never came (its widget deleted mid-drag). The
    // widget under the wheel reports a hold of its own around every wheel step, which
    // stays inside its burst.
    if (std::any_of (held.begin(), held.end(), [widget] (const void* w) { return w != widget; }))
    {
        if (wheelWidget != widget)
        {
            stopTimer();
            wheelWidget = nullptr;
        }
        held.erase (std::remove_if (held.begin(), held.end(), [widget] (const void* w) { return w != widget; }), held.end());
        settle();
    }

    held.push_back (widget);
}

void EditGestures::widgetReleased (const void* widget)
{
    if (finished)
        return;

    release (widget);
    settle();
}

void EditGestures::wheelMoved (const void* widget)
{
    if (finished || widget == nullptr)
        return;

    if (wheelWidget != widget)
    {
        endWheelBurst();
        wheelWidget = widget;
        held.push_back (widget);
    }

    startTimer (wheelIdleMs);
}

void EditGestures::endWheelBurst()
{
    stopTimer();

    if (wheelWidget == nullptr)
        return;

    release (std::exchange (wheelWidget, nullptr));
    settle();
}

void EditGestures::timerCallback()
{
    endWheelBurst();
}

void EditGestures::finishAll()
{
    stopTimer();
    wheelWidget = nullptr;
    held.clear();
    endOpenGestures();
    finished = true;
}

//==============================================================================
void EditGestures::release (const void* widget)
{
    const auto found = std::find (held.begin(), held.end(), widget);
    if (found != held.end())
        held.erase (found);
}

void EditGestures::settle()
{
    if (editDepth == 0 && held.empty())
        endOpenGestures();
}

void EditGestures::endOpenGestures()
{
    // Taken out first: an end may reach code that changes parameters again.
    const auto ending = std::exchange (open, {});
    for (const int index : ending)
        if (auto* parameter = parameters[index])
            parameter->endChangeGesture();
    open.reserve ((size_t) parameters.size());
}

void EditGestures::parameterValueChanged (int parameterIndex, float)
{
    // The audio and host threads change parameters too (MIDI-learned controllers, the
    // host's automation): none of that is a gesture, and nothing here may wait there.
    if (std::this_thread::get_id() != messageThread)
        return;

    if (finished || editDepth == 0 || std::find (open.begin(), open.end(), parameterIndex) != open.end())
        return;

    auto* parameter = parameters[parameterIndex];
    if (parameter == nullptr)
        return;

    // The host's own listener is called after every parameter listener, so the begin
    // reaches it before the value that is being reported.
    open.push_back (parameterIndex);
    parameter->beginChangeGesture();
}
