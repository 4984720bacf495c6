/*
 * Shows the about screen: a text card drawn once into an image, and a list of keyframe frames
 * built once in the constructor. Each advanceAnimation call applies the next frame's transform,
 * turned around rotationCentre, and its alpha to the card. Once the frames run out, the call
 * dismisses the screen instead. paint blurs the screen's own copy of the background once per frame
 * during the first blurFrames frames, using blurredAtFrame to remember which frame it last
 * blurred. The card ignores the mouse, so any click reaches mouseDown and dismisses at once.
 */
#include "ui/editor/QvoAnimatedAboutScreen.h"
#include "ui/PluginProjectAudioProcessorEditor.h"
#include "widgets/StackBlur.h"

namespace
{
constexpr const char* productName = "Qvo ZW6-II";
constexpr const char* editionText = "2023 Edition";
}

QvoAnimatedAboutScreen::QvoAnimatedAboutScreen (const juce::String& webAddress, const juce::String& extraText)
{
    setOpaque (true);
    setBufferedToImage (true);

    // A click on the card counts as a click on the screen.
    card.setInterceptsMouseClicks (false, false);
    card.setImagePlacement (juce::RectanglePlacement::centred);

    buildCard (cardText (webAddress, extraText));
    // The number of frames sets how many advanceAnimation calls run before the screen dismisses
    // itself.
    frames = AboutAnimation::buildFrames (AboutAnimation::aboutScreenKeyframes());
}

QvoAnimatedAboutScreen::~QvoAnimatedAboutScreen() = default;

juce::String QvoAnimatedAboutScreen::buildDateText (const char* compilerDate)
{
    // The compiler writes "Mmm dd yyyy" with the day padded by a blank.
    auto parts = juce::StringArray::fromTokens (juce::String (compilerDate), " ", {});
    // For a one-digit day the double blank yields an empty token: "Mmm", "", "d", "yyyy" becomes
    // three parts here.
    parts.removeEmptyStrings();
    // Any other shape is shown exactly as the compiler wrote it.
    if (parts.size() != 3)
        return juce::String (compilerDate);
    // getIntValue drops any padding of the day, and the parts are reordered to day, month, year.
    return juce::String (parts[1].getIntValue()) + " " + parts[0] + " " + parts[2];
}

juce::String QvoAnimatedAboutScreen::cardText (const juce::String& webAddress, const juce::String& extraText)
{
    // The empty strings become blank lines, which separate the name block, the web address and the
    // version line.
    juce::StringArray lines { "", productName, editionText, "", webAddress, "",
                              juce::String ("Version: ") + PluginProjectAudioProcessorEditor::versionText + " - build date: " + buildDateText (__DATE__) };
    if (extraText.isNotEmpty())
    {
        lines.add ("");
        lines.add (extraText);
    }
    return lines.joinIntoString ("\n");
}

void QvoAnimatedAboutScreen::buildCard (const juce::String& text)
{
    // The image starts cleared, so the corners outside the rounded rectangle stay transparent.
    juce::Image image (juce::Image::ARGB, cardWidth, cardHeight, true);
    {
        juce::Graphics g (image);
        // An alpha byte below FF makes the card see-through over the blurred background.
        g.setColour (juce::Colour (0xA0606666));
        g.fillRoundedRectangle (0.0f, 0.0f, (float) cardWidth, (float) cardHeight, 10.0f);

        g.setColour (juce::Colour (0xFFF0F0FA));
        g.setFont (juce::Font (20.0f));
        // Every line, blank ones included, is allowed, so drawFittedText does not squeeze the text
        // into fewer lines.
        const int numLines = juce::StringArray::fromLines (text).size();
        g.drawFittedText (text, 0, 0, cardWidth, cardHeight, juce::Justification::centred, numLines);
    }

    card.setImage (image);
    addAndMakeVisible (card);
}

void QvoAnimatedAboutScreen::setBackground (const juce::Image& picture)
{
    // A copy of our own: the blur works on it in place.
    background = picture.createCopy();
    // Makes the next paint blur the new picture at the current frame, even if that frame was
    // already blurred.
    blurredAtFrame = -1;
    repaint();
}

void QvoAnimatedAboutScreen::advanceAnimation()
{
    if (frameCounter < (int) frames.size())
    {
        const auto& frame = frames[(size_t) frameCounter];
        // The counter runs one ahead of the frame shown: after the first call it is 1 and
        // frames[0] is on screen, which resized relies on.
        ++frameCounter;

        card.setTransform (AboutAnimation::transformFor (frame.values, rotationCentre));
        card.setAlpha (frame.values.alpha);
    }
    else
    {
        // Every call past the end lands here, and dismiss returns at once when the screen is
        // already hidden.
        dismiss();
    }

    // The repaint also drives the per-frame blur in paint.
    repaint();
}

void QvoAnimatedAboutScreen::dismiss()
{
    if (! isVisible())
        return;

    // The animator draws the fade with a proxy in the parent, so without a parent the screen is
    // only hidden.
    if (getParentComponent() != nullptr)
        juce::Desktop::getInstance().getAnimator().fadeOut (this, fadeOutMs);
    setVisible (false);
}

void QvoAnimatedAboutScreen::paint (juce::Graphics& g)
{
    // The picture goes further out of focus with each of the first frames; a repaint
    // within one frame does not blur it again.
    if (frameCounter < blurFrames && frameCounter != blurredAtFrame && background.isValid())
    {
        // The blur works in place, so each frame blurs the already blurred picture and the focus
        // loss builds up.
        applyStackBlur (background, frameCounter);
        blurredAtFrame = frameCounter;
    }

    // Black shows wherever the picture does not cover the screen.
    g.fillAll (juce::Colours::black);
    if (background.isValid())
        g.drawImageAt (background, 0, 0);
}

void QvoAnimatedAboutScreen::resized()
{
    card.setTransform ({});
    card.setBounds (getLocalBounds().withSizeKeepingCentre (cardWidth, cardHeight));
    // The centre is taken with the identity transform, and the frame shown now is applied again
    // around it.
    rotationCentre = card.getBounds().getCentre().toFloat();

    // The card keeps the frame it shows now.
    if (frameCounter > 0 && frameCounter <= (int) frames.size())
        card.setTransform (AboutAnimation::transformFor (frames[(size_t) frameCounter - 1].values, rotationCentre));
}

void QvoAnimatedAboutScreen::mouseDown (const juce::MouseEvent&)
{
    dismiss();
}
