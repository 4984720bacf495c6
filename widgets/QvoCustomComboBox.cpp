/*
 * Draws a flat drop-down box and runs its animated list. Items are owned labels; showPopup lays
 * them out in the list container, puts the viewport showing it into the box's parent and animates
 * it from zero height to its final size, and hidePopup animates it back and takes it out. Each
 * opening or closing bumps a generation count, and its delayed ending runs only if nothing has
 * started since. Only the end of an opening marks the list open and makes the box hear every click
 * in its parent, which is how a click elsewhere closes it.
 */
#include "widgets/QvoCustomComboBox.h"
#include "widgets/ColourShading.h"
#include "widgets/ListIconPaths.h"

namespace
{
// Items start this far in, leaving room for the 16-pixel selection mark that
// ListContainerComponent::paint draws at x 2.
constexpr int listIndent = QvoCustomComboBox::itemIndent;
}

//==============================================================================
QvoCustomComboBox::ClickableLabel::ClickableLabel (const juce::String& text, int id)
    : juce::Label (text, text), itemId (id), separator (text == "-")
{
}

QvoCustomComboBox::ClickableLabel::~ClickableLabel() = default;

// The hover colour is taken from the text colour; mouseExit clears it to transparent again.
void QvoCustomComboBox::ClickableLabel::mouseEnter (const juce::MouseEvent&)
{
    setColour (juce::Label::backgroundColourId, ColourShading::contrasting (findColour (juce::Label::textColourId), 0.6f));
}

void QvoCustomComboBox::ClickableLabel::mouseExit (const juce::MouseEvent&)
{
    setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
}

// A drag scrolls the list (scroll-on-drag covers the whole viewport), so it must not also pick an
// item; separators never get a callback, so they pick nothing.
void QvoCustomComboBox::ClickableLabel::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mouseWasDraggedSinceMouseDown() && onItemClicked)
        onItemClicked (itemId);
}

// A separator draws only a line and no background, so the hover highlight never shows on it.
void QvoCustomComboBox::ClickableLabel::paint (juce::Graphics& g)
{
    if (! separator)
    {
        juce::Label::paint (g);
        return;
    }

    // Integer halving: a 25-pixel row puts the line at y 12.
    const auto h2 = (float) (getHeight() / 2);
    g.setColour (ColourShading::darkened (findColour (juce::Label::textColourId)));
    g.drawLine (0.0f, h2, (float) (getWidth() - 5), h2, 2.0f);
}

//==============================================================================
QvoCustomComboBox::ListContainerComponent::ListContainerComponent()
    : markPath (ListIconPaths::selectionMark())
{
}

QvoCustomComboBox::ListContainerComponent::~ListContainerComponent() = default;

void QvoCustomComboBox::ListContainerComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ComboBox::backgroundColourId));

    // markY 0 means no mark; the mark's box starts 2 pixels above markY and is 16 pixels square.
    if (markY >= 1 && ! markPath.isEmpty())
    {
        g.setColour (findColour (juce::ComboBox::textColourId));
        g.fillPath (markPath, markPath.getTransformToScaleToFit ({ 2.0f, (float) (markY - 2), 16.0f, 16.0f }, true));
    }
}

//==============================================================================
void QvoCustomComboBox::ViewportWithOverlay::paintOverChildren (juce::Graphics& g)
{
    const auto outline = findColour (juce::ComboBox::outlineColourId);

    // A fully zero outline colour means no outline.
    if (outline.getARGB() != 0)
    {
        g.setColour (outline);
        g.drawRect (getLocalBounds(), 1);
    }

    // The scroll arrows stay hidden while any desktop animation runs, such as the list opening.
    if (juce::Desktop::getInstance().getAnimator().isAnimating())
        return;

    auto* content = getViewedComponent();

    if (content == nullptr)
        return;

    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (findColour (juce::ComboBox::textColourId).withAlpha ((juce::uint8) 0x80));

    // Down arrow while content lies below the view: content 300 high, view 120 at position 0 gives
    // 120 < 300. Up arrow once scrolled down by a pixel or more.
    if (getViewPositionY() + getViewHeight() < content->getHeight())
        g.drawArrow ({ w - 10.0f, h - 30.0f, w - 10.0f, h - 4.0f }, 2.0f, 10.0f, 10.0f);

    if (getViewPositionY() >= 1)
        g.drawArrow ({ w - 10.0f, 30.0f, w - 10.0f, 4.0f }, 2.0f, 10.0f, 10.0f);
}

//==============================================================================
QvoCustomComboBox::QvoCustomComboBox (int animationTimeMs, bool shouldDrawArrow, bool isMenuMode)
    : animationTime (animationTimeMs), drawArrow (shouldDrawArrow), menuMode (isMenuMode)
{
    // The container is a member, so the viewport must not own it. Scrollbars stay hidden but
    // vertical scrolling still works, by dragging anywhere.
    viewport.setViewedComponent (&listContainer, false);
    viewport.setScrollBarsShown (false, false, true, false);
    viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);

    // Escape must work whether the box or the list has focus; the desktop focus listener closes
    // the list when focus moves elsewhere.
    addKeyListener (this);
    viewport.addKeyListener (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);
    // Copies the box's colours to the list parts now, before any colour is changed.
    colourChanged();
}

// The viewport lives in the parent, not in this box, so it is taken out of the parent explicitly;
// pending delayed callbacks see a null SafePointer once the box is gone.
QvoCustomComboBox::~QvoCustomComboBox()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    juce::Desktop::getInstance().getAnimator().cancelAnimation (&viewport, false);

    if (auto* parent = viewport.getParentComponent())
        parent->removeChildComponent (&viewport);

    if (auto* parent = getParentComponent())
        parent->removeMouseListener (this);

    removeKeyListener (this);
    viewport.removeKeyListener (this);
    viewport.setViewedComponent (nullptr, false);
    // items is destroyed before the container, so the labels are taken out of it first.
    listContainer.removeAllChildren();
}

void QvoCustomComboBox::addItem (const juce::String& text, int id, juce::Colour textColour)
{
    // A label joins the container only when showPopup lays it out.
    auto* item = items.add (std::make_unique<ClickableLabel> (text, id));

    if (! item->separator)
        item->onItemClicked = [this] (int chosen) { itemChosen (chosen); };

    // The fallback is the box's text colour at the time of adding.
    item->setColour (juce::Label::textColourId,
                     textColour.getARGB() != 0 ? textColour : findColour (juce::ComboBox::textColourId));
}

void QvoCustomComboBox::clear()
{
    hidePopup();
    listContainer.removeAllChildren();
    items.clear();
    currentText.clear();
    repaint();
}

// When no item has the ID, currentText keeps its old value.
void QvoCustomComboBox::setSelectedId (int id)
{
    selectedId = id;

    for (auto* item : items)
    {
        item->selected = item->itemId == id;

        if (item->selected)
            currentText = item->getText();
    }

    repaint();
}

void QvoCustomComboBox::setText (const juce::String& text)
{
    currentText = text;
    repaint();
}

void QvoCustomComboBox::setItemHeight (int height)
{
    // Non-positive values are ignored, so 0 keeps falling back to the box's own height.
    if (height > 0)
        itemHeight = height;
}

void QvoCustomComboBox::setItemWidth (int width)
{
    if (width > 0)
        popupWidth = width;
}

void QvoCustomComboBox::setForceOpenBelow (bool forceBelow)
{
    forceOpenBelow = forceBelow;
}

void QvoCustomComboBox::setFont (const juce::Font& newFont)
{
    // An unnamed or zero-height font is refused, but the stored font is still applied to every
    // item; showPopup later gives items their own size.
    if (newFont.getTypefaceName().isNotEmpty() && newFont.getHeight() > 0.0f)
        font = newFont;

    for (auto* item : items)
    {
        item->setFont (font);
        item->repaint();
    }

    repaint();
}

juce::String QvoCustomComboBox::getItemText (int position) const
{
    // OwnedArray indexing returns null out of range, giving an empty text.
    if (auto* item = items[position])
        return item->getText();

    return {};
}

void QvoCustomComboBox::showPopup()
{
    auto* parent = getParentComponent();

    // The list opens inside the parent, so without one there is nowhere to show it.
    if (parent == nullptr)
        return;

    const int a = itemHeight > 0 ? itemHeight : getHeight();
    const int b = popupWidth > 0 ? popupWidth : getWidth();

    int firstMarked = -1;

    for (int i = 0; i < items.size(); ++i)
    {
        auto* item = items.getUnchecked (i);
        listContainer.addAndMakeVisible (item);
        item->setBounds (listIndent, i * a, b - listIndent, a);
        // Font height follows row height: 30-pixel rows get a 20-point font.
        item->setFont (juce::Font ((float) (a - 10), juce::Font::plain));

        if (firstMarked < 0 && item->selected)
            firstMarked = i;
    }

    // Centre of the first selected row, less 5: rows of 30 with row 2 selected give 90 - 15 - 5 =
    // 70, so the mark spans 68 to 84 within the row's 60 to 90. Rows of 10 pixels give 0 for row
    // 0, so it gets no mark.
    listContainer.markY = (! menuMode && selectedId >= 1 && firstMarked >= 0) ? a * (firstMarked + 1) - a / 2 - 5 : 0;
    listContainer.setSize (b, a * items.size());

    const int P = parent->getHeight();
    const int Y = getY(), H = getHeight(), L = listContainer.getHeight();
    juce::Rectangle<int> start;

    // Below when the box's top gap is smaller than the space below it, when the list fits below,
    // or when forced. With parent 400, Y 300, H 30 and list 150, space below is 70, so it opens
    // above from y 150.
    if (Y < P - H - Y || L < P - H - Y || forceOpenBelow)
    {
        openedAbove = false;
        start = { getX(), Y + H, getWidth(), 0 };
        // Height is clipped at the parent's bottom: Y 50, H 30, list 500 in a 400 parent gives
        // 320.
        finalBounds = { getX(), Y + H, b, std::min (P, L + Y + H) - Y - H };
    }
    else
    {
        openedAbove = true;
        const int top = std::max (0, Y - L);
        start = { getX(), Y, getWidth(), 0 };
        finalBounds = { getX(), top, b, Y - top };
    }

    // A list that would pass the parent's right edge is moved so that its right edge meets the
    // box's left edge.
    if (getX() + b > parent->getWidth())
        finalBounds.setX (getX() - b);

    viewport.setViewedComponent (&listContainer, false);
    viewport.setBounds (start);
    // Scrolls so that the first selected row is at the top.
    viewport.setViewPosition (0, firstMarked >= 0 ? firstMarked * a : 0);
    parent->addAndMakeVisible (viewport);

    juce::Desktop::getInstance().getAnimator().animateComponent (&viewport, finalBounds, 1.0f, animationTime, false, 0.0, 0.0);

    // The box may be gone by the time the list has opened, or the list closed again.
    juce::Component::SafePointer<QvoCustomComboBox> safeThis (this);
    // Clearing closing lets a hidePopup during this opening animate the list closed.
    const auto generation = ++popupGeneration;
    closing = false;
    juce::Timer::callAfterDelay (animationTime, [safeThis, generation]
    {
        if (safeThis == nullptr || safeThis->popupGeneration != generation)
            return;

        // Listening to the parent and all its children routes every click there into mouseUp.
        if (auto* p = safeThis->getParentComponent())
            p->addMouseListener (safeThis.getComponent(), true);

        safeThis->popupOpen = true;
    });
}

void QvoCustomComboBox::hidePopup()
{
    // A list that is closed, or closing, is left alone: only the last opening or closing
    // finishes, so a late close never takes down a list opened after it.
    if (! isShowing() || viewport.getParentComponent() == nullptr || closing)
        return;

    // Shrinks back to zero height at the edge it opened from.
    juce::Desktop::getInstance().getAnimator().animateComponent (
        &viewport, { getX(), openedAbove ? getY() : getY() + getHeight(), getWidth(), 0 }, 1.0f, animationTime, false, 0.0, 0.0);

    juce::Component::SafePointer<QvoCustomComboBox> safeThis (this);
    const auto generation = ++popupGeneration;
    closing = true;
    juce::Timer::callAfterDelay (animationTime, [safeThis, generation]
    {
        if (safeThis == nullptr || safeThis->popupGeneration != generation)
            return;

        safeThis->closing = false;

        auto* parent = safeThis->getParentComponent();

        // The viewport is taken out only while the box is showing.
        if (safeThis->isShowing() && parent != nullptr)
            parent->removeChildComponent (&safeThis->viewport);

        if (parent != nullptr)
            parent->removeMouseListener (safeThis.getComponent());

        safeThis->popupOpen = false;
    });
}

bool QvoCustomComboBox::isPartOfList (const juce::Component* c) const
{
    return c != nullptr && (c == &viewport || viewport.isParentOf (c));
}

// Unopened, a click on the box opens the list; while open, clicks on the list are left to the
// items and any other click, the box included, closes it.
void QvoCustomComboBox::mouseUp (const juce::MouseEvent& e)
{
    if (! popupOpen && e.eventComponent == this)
    {
        showPopup();
        return;
    }

    if (isPartOfList (e.eventComponent))
        return;

    hidePopup();
}

// onChange runs last, so it sees the new ID and text.
void QvoCustomComboBox::itemChosen (int id)
{
    setSelectedId (id);
    hidePopup();
    repaint();

    if (onChange)
        onChange();
}

bool QvoCustomComboBox::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto mods = key.getModifiers();

    if (popupOpen && key.getKeyCode() == juce::KeyPress::escapeKey
        && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
        hidePopup();

    // Every key is consumed, so none reaches the box's parents.
    return true;
}

void QvoCustomComboBox::globalFocusChanged (juce::Component* focused)
{
    if (! isShowing() || ! popupOpen)
        return;

    // Focus on the box, the list or any item keeps the list open.
    if (focused == this || focused == &listContainer || focused == &viewport)
        return;

    for (auto* item : items)
        if (focused == item)
            return;

    // A focus change during any animation, such as the opening, does not close the list.
    if (! juce::Desktop::getInstance().getAnimator().isAnimating())
        hidePopup();
}

void QvoCustomComboBox::paint (juce::Graphics& g)
{
    // In menu mode the box is only an anchor for the list.
    if (menuMode)
        return;

    const int w = getWidth(), h = getHeight();

    g.fillAll (findColour (juce::Label::backgroundColourId));
    g.setColour (findColour (juce::ComboBox::outlineColourId));
    g.drawRect (0, 0, w, h, 1);

    const auto textColour = findColour (juce::ComboBox::textColourId);

    if (drawArrow)
    {
        const auto h2 = (float) (h / 2);
        juce::Path chevron;
        // A chevron 14 pixels wide and 5 high, centred 20 pixels from the right edge.
        chevron.startNewSubPath ((float) w - 27.0f, h2 - 2.0f);
        chevron.lineTo ((float) w - 20.0f, h2 + 3.0f);
        chevron.lineTo ((float) w - 13.0f, h2 - 2.0f);
        g.setColour (textColour);
        g.strokePath (chevron, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    // The stored font is resized to the box: 30 pixels high gives 22 points, never below 8.
    font.setHeight ((float) std::max (8, h - 8));
    g.setFont (font);
    g.setColour (textColour);
    // The text stops short of the chevron, so a long name is squeezed or shortened rather
    // than drawn under it.
    const int textWidth = drawArrow ? w - 34 : w - 4;
    // A 200-pixel box with the chevron leaves 166 pixels for text.
    g.drawFittedText (currentText, 2, 2, std::max (0, textWidth), h - 4, juce::Justification::centredLeft, 1);
}

void QvoCustomComboBox::colourChanged()
{
    // The list parts live in the parent, not under the box, so they cannot inherit its colours and
    // get copies.
    listContainer.setColour (juce::ComboBox::backgroundColourId, findColour (juce::ComboBox::backgroundColourId));
    listContainer.setColour (juce::ComboBox::textColourId, findColour (juce::ComboBox::textColourId));
    viewport.setColour (juce::ComboBox::textColourId, findColour (juce::ComboBox::textColourId));
    viewport.setColour (juce::ComboBox::outlineColourId, findColour (juce::ComboBox::outlineColourId));
}
