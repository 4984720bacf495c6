/*
 * A menu panel that slides in from the left over a cover, which either darkens or shows a blurred,
 * darkened picture of the parent. showMenu lays out the item labels, fades the cover in and
 * animates the panel to shownBounds; a release anywhere on the menu, or Escape, calls hideMenu and
 * animates it back out. result carries the outcome between these steps: -1 while open, -2 when
 * closed without a choice, or the chosen ID. When the animator reports that no animation is
 * running, changeListenerCallback hides the component and, for a choice, calls onItemSelected.
 */
#include "widgets/QvoSlideMenu.h"
#include "widgets/ColourShading.h"

namespace
{
constexpr int itemIndent = 12;
const juce::Colour plainCover (0xA0000000);
}

//==============================================================================
QvoSlideMenu::MenuPanel::~MenuPanel() = default;

void QvoSlideMenu::MenuPanel::paint (juce::Graphics& g)
{
    g.fillAll (colour);

    g.setColour (ColourShading::darkened (colour));
    // The title bar covers the first itemHeight + 5 pixels, drawn a shade darker than the panel.
    g.fillRect (0, 0, getWidth(), itemHeight + 5);

    g.setColour (juce::Colours::white);
    g.setFont (0.9f * (float) itemHeight);
    g.drawText (title, juce::Rectangle<int> (5, 5, getWidth() - 5, itemHeight - 10),
                juce::Justification::centredLeft, true);
}

//==============================================================================
QvoSlideMenu::BackgroundCover::~BackgroundCover() = default;

void QvoSlideMenu::BackgroundCover::setBlurred (juce::Component* componentBehind, bool blur)
{
    blurred = blur;

    // Without a usable component behind, the previous snapshot stays.
    if (blur && componentBehind != nullptr && componentBehind->getWidth() > 0 && componentBehind->getHeight() > 0)
    {
        juce::Image picture (juce::Image::ARGB, componentBehind->getWidth(), componentBehind->getHeight(), true);

        {
            juce::Graphics g (picture);
            componentBehind->paintEntireComponent (g, false);
        }

        juce::Image blurredPicture (juce::Image::ARGB, picture.getWidth(), picture.getHeight(), true);
        juce::ImageConvolutionKernel kernel (6);
        kernel.createGaussianBlur (3.0f);
        // A 6 by 6 Gaussian kernel of radius 3 blurs the picture into a second image.
        kernel.applyToImage (blurredPicture, picture, picture.getBounds());

        {
            // Darkened by 1 / (1 + 1.5) on the premultiplied colour channels.
            juce::Image::BitmapData data (blurredPicture, juce::Image::BitmapData::readWrite);

            for (int y = 0; y < data.height; ++y)
            {
                for (int x = 0; x < data.width; ++x)
                {
                    auto* pixel = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y));
                    pixel->setARGB (pixel->getAlpha(),
                                    (juce::uint8) ((float) pixel->getRed() * 0.4f),
                                    (juce::uint8) ((float) pixel->getGreen() * 0.4f),
                                    (juce::uint8) ((float) pixel->getBlue() * 0.4f));
                }
            }
        }

        snapshot = blurredPicture;
    }

    repaint();
}

void QvoSlideMenu::BackgroundCover::paint (juce::Graphics& g)
{
    if (! blurred)
        g.fillAll (plainCover);
    else if (snapshot.isValid())
        g.drawImageAt (snapshot, 0, 0);
}

//==============================================================================
QvoSlideMenu::MenuLabel::MenuLabel (const juce::String& text, const juce::String& shortcut)
    : juce::Label (text, text), shortcutText (shortcut)
{
}

QvoSlideMenu::MenuLabel::~MenuLabel() = default;

void QvoSlideMenu::MenuLabel::paintOverChildren (juce::Graphics& g)
{
    if (shortcutText.isEmpty())
        return;

    g.setColour (juce::Colours::white);
    g.setFont (0.65f * (float) getHeight());
    g.drawText (shortcutText.removeCharacters (" "), getLocalBounds(), juce::Justification::centredRight, true);
}

//==============================================================================
QvoSlideMenu::MenuSeparator::MenuSeparator (const juce::String& text, juce::Colour colour)
    : juce::Label ("-", text.removeCharacters ("-")), lineColour (colour)
{
    // The ID -2 makes a click on a separator read as no choice in mouseUp, so the menu closes
    // without calling onItemSelected.
    setComponentID ("-2");
    setJustificationType (juce::Justification::centred);
    setColour (juce::Label::textColourId, colour);
}

QvoSlideMenu::MenuSeparator::~MenuSeparator() = default;

void QvoSlideMenu::MenuSeparator::paintOverChildren (juce::Graphics& g)
{
    const auto h = (float) getHeight();
    // A bare line runs through the middle; a titled one runs along the bottom under its text, one
    // tenth of the height thick.
    const auto y = getText().isEmpty() ? h / 2.0f : h;
    g.setColour (lineColour);
    g.drawLine (0.0f, y, (float) getWidth(), y, 0.1f * h);
}

//==============================================================================
QvoSlideMenu::QvoSlideMenu (int width, int height, const juce::String& title, bool blur)
    : useBlur (blur)
{
    setSize (width, height);
    addKeyListener (this);
    // Items start 30 pixels high with no spacing; setPanelSize below then hides the whole menu
    // until showMenu.
    setItemLayout (30, 0);
    animationTime = 250;

    cover.setBounds (0, 0, width, height);
    addChildComponent (cover);
    cover.addMouseListener (this, false);

    addAndMakeVisible (panel);
    panel.addMouseListener (this, false);
    panel.title = title;

    setPanelSize (200, height);
    animator.addChangeListener (this);
}

QvoSlideMenu::~QvoSlideMenu()
{
    animator.removeChangeListener (this);
    // The change listener is removed first, so the animator's notifications stop reaching this
    // object before the animations are cancelled.
    animator.cancelAllAnimations (false);
    removeKeyListener (this);
    cover.removeMouseListener (this);
    panel.removeMouseListener (this);

    for (auto* item : items)
        item->removeMouseListener (this);
}

void QvoSlideMenu::setPanelSize (int width, int height)
{
    panelWidth = width;
    panelHeight = height;
    hiddenBounds = { -width, 0, width, height };
    shownBounds = { 0, 0, width, height };
    panel.setBounds (hiddenBounds);
    // Calling this hides the menu, even while it is open.
    setVisible (false);
}

void QvoSlideMenu::setItemLayout (int newItemHeight, int spacingPercent)
{
    itemHeight = newItemHeight;
    panel.itemHeight = newItemHeight;
    // The spacing is the item height times a percentage clamped to 0..50, truncated: height 30 at
    // 20 percent gives 6 pixels.
    itemSpacing = (int) ((double) newItemHeight * (double) juce::jlimit (0, 50, spacingPercent) * 0.01);
    panel.repaint();
}

void QvoSlideMenu::setAnimationTime (int milliseconds)
{
    animationTime = milliseconds;
}

void QvoSlideMenu::setColour (juce::Colour newColour)
{
    colour = newColour;
    panel.colour = newColour;
    panel.repaint();
}

void QvoSlideMenu::addItem (const juce::String& text, int id, const juce::String& shortcut)
{
    juce::Label* label = nullptr;

    // "-" alone is a plain line; "-Banks" is a section title over its line.
    if (text.startsWith ("-"))
    {
        label = new MenuSeparator (text, ColourShading::contrasting (colour, 0.25f));
    }
    else
    {
        label = new MenuLabel (text, shortcut);
        // The ID is the text of id; mouseUp reads it back as the result.
        label->setComponentID (juce::String (id));
    }

    label->addMouseListener (this, false);
    label->setVisible (true);
    items.add (label);
    panel.addAndMakeVisible (label);
}

void QvoSlideMenu::showMenu()
{
    // -1 marks the menu as open, so the end of the show animation leaves it visible.
    result = -1;
    setVisible (true);
    toFront (true);

    panel.setBounds (hiddenBounds);

    for (int i = 0; i < items.size(); ++i)
    {
        auto* item = items.getUnchecked (i);
        // Items start one and a half item heights down, below the title bar: with height 30 and no
        // spacing, item 0 sits at y 45 and item 1 at y 75.
        item->setBounds (itemIndent, (int) (i * (itemHeight + itemSpacing) + 1.5 * itemHeight),
                         panelWidth - itemIndent, itemHeight);
        item->setFont (juce::Font (0.85f * (float) item->getHeight()));
    }

    cover.setBlurred (getParentComponent(), useBlur);

    animator.fadeIn (&cover, animationTime);
    animator.animateComponent (&panel, shownBounds, 1.0f, animationTime, true, 0.0, 0.0);

    // From now on Escape reaches the menu.
    setWantsKeyboardFocus (true);
    grabKeyboardFocus();
}

void QvoSlideMenu::hideMenu()
{
    // -2 means closed without a choice unless mouseUp overwrites it afterwards.
    result = -2;

    panel.setBounds (shownBounds);
    animator.animateComponent (&panel, hiddenBounds, 1.0f, animationTime, true, 0.0, 0.0);

    if (cover.isVisible() && animationTime > 0)
        animator.fadeOut (&cover, animationTime);

    cover.setVisible (false);
}

void QvoSlideMenu::mouseMove (const juce::MouseEvent& e)
{
    // Every item's highlight is cleared first, so only the label under the pointer stays
    // highlighted; separators are labels too and are highlighted as well.
    for (auto* item : items)
        item->setColour (juce::Label::backgroundColourId, juce::Colour (0x00FFFFFF));

    if (auto* label = dynamic_cast<juce::Label*> (e.eventComponent))
        label->setColour (juce::Label::backgroundColourId, ColourShading::lightened (colour).withAlpha (colour.getAlpha()));
}

void QvoSlideMenu::mouseUp (const juce::MouseEvent& e)
{
    // hideMenu sets result to -2, so it runs before the label's ID is read; in the reverse order
    // the choice would be lost.
    hideMenu();

    if (auto* label = dynamic_cast<juce::Label*> (e.eventComponent))
    {
        result = label->getComponentID().getIntValue();

        // An item added with ID -1 is reported by its position in the item list instead.
        if (result == -1)
            if (const int index = items.indexOf (label); index >= 0)
                result = index;
    }
}

void QvoSlideMenu::resized()
{
    cover.setBounds (cover.getX(), cover.getY(), getWidth(), getHeight());
}

bool QvoSlideMenu::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto mods = key.getModifiers();

    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
        hideMenu();

    // Every key is consumed, not only Escape.
    return true;
}

void QvoSlideMenu::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Notifications that arrive while any animation still runs are ignored.
    if (animator.isAnimating())
        return;

    // A result of 0 or more is a choice, and any negative ID other than -1 closes the menu without
    // one; -1, the open state, keeps the menu shown.
    if (result >= 0)
    {
        setVisible (false);

        if (onItemSelected)
            onItemSelected (result);
    }
    else if (result < -1)
    {
        setVisible (false);
    }
}
