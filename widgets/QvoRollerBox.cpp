/*
 * A click-to-cycle selector over items that each hold a text, an ID and a value. A press that ends
 * without moving more than 2 pixels advances currentIndex by one, wraps to 0 past the last item
 * and reports the new ID through onChange. mouseDown arms the pressed flag, mouseDrag disarms it
 * and mouseUp consumes it. The selection setters move the index without calling onChange.
 */
#include "widgets/QvoRollerBox.h"
#include "widgets/ColourShading.h"
#include "widgets/ListIconPaths.h"

QvoRollerBox::QvoRollerBox()
    : icon (ListIconPaths::rollerIcon())
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

QvoRollerBox::~QvoRollerBox() = default;

void QvoRollerBox::addItem (const juce::String& text, int id, const juce::var& value)
{
    items.push_back ({ text, id, value });
}

void QvoRollerBox::setSelectedId (int id)
{
    // Searching from the end makes the last item with a duplicate ID win.
    for (int i = (int) items.size(); --i >= 0;)
    {
        if (items[(size_t) i].id == id)
        {
            currentIndex = i;
            break;
        }
    }

    repaint();
}

void QvoRollerBox::setSelectedIndex (int index)
{
    if (juce::isPositiveAndBelow (index, (int) items.size()))
        currentIndex = index;

    repaint();
}

int QvoRollerBox::getSelectedId() const noexcept
{
    return juce::isPositiveAndBelow (currentIndex, (int) items.size()) ? items[(size_t) currentIndex].id : 0;
}

void QvoRollerBox::setBackgroundColour (juce::Colour colour)
{
    backgroundColour = colour;
    repaint();
}

void QvoRollerBox::setTextColour (juce::Colour colour)
{
    textColour = colour;
    repaint();
}

void QvoRollerBox::mouseDown (const juce::MouseEvent&)
{
    pressed = true;
}

void QvoRollerBox::mouseDrag (const juce::MouseEvent& e)
{
    const auto offset = e.getOffsetFromDragStart();

    if (std::abs (offset.x) > dragTolerance || std::abs (offset.y) > dragTolerance)
        pressed = false;
}

void QvoRollerBox::mouseUp (const juce::MouseEvent&)
{
    // A release after a drag, or with no items, neither changes the index nor calls onChange.
    if (! pressed || items.empty())
        return;

    pressed = false;

    if (++currentIndex >= (int) items.size())
        currentIndex = 0;

    if (onChange)
        onChange (items[(size_t) currentIndex].id);

    repaint();
}

void QvoRollerBox::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);

    const auto h = (float) getHeight();
    const auto s = 0.75f * h;

    if (! icon.isEmpty())
    {
        g.setColour (ColourShading::darkened (textColour));
        // The icon fills a square 0.75 of the height at x 4, centred vertically; the text takes
        // the area to the right of a square as wide as the height.
        g.fillPath (icon, icon.getTransformToScaleToFit ({ 4.0f, (h - s) / 2.0f, s, s }, true));
    }

    if (juce::isPositiveAndBelow (currentIndex, (int) items.size()))
    {
        g.setColour (textColour);
        g.setFont (s);
        g.drawFittedText (items[(size_t) currentIndex].text,
                          { getHeight(), 0, std::max (0, getWidth() - getHeight()), getHeight() },
                          juce::Justification::centred, 1);
    }
}
