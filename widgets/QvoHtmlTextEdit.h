#pragma once

#include "widgets/StyledTextView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** A read-only view of a small subset of HTML with inline CSS: help pages, the manual
    export and the layout's HTML views. The markup is converted character by character
    into styled runs of one framework text editor; images lie over the text, links are
    character ranges. Web links open in the system browser, other links go to
    onLinkClicked.
*/
class QvoHtmlTextEdit : public juce::Component
{
public:
    struct Link
    {
        juce::String target;
        int start = 0, end = 0;
    };

    QvoHtmlTextEdit();
    ~QvoHtmlTextEdit() override;

    /** Empties text, links, images and the search; with resetFont the font returns to
        "Verdana" 18 and the text colour to white. */
    void clear (bool resetFont);

    /** Appends the converted markup to the current content. */
    void setHtml (const juce::String& html);

    /** Selects the next match (ignoring case) after the last one; see the class notes. */
    bool findText (const juce::String& text, bool wrapAround);

    /** Writes the whole rendered text as one PNG to a local file, replacing the file only
        once the new image is written. */
    bool exportToPng (const juce::URL& target);

    void setBackgroundColour (juce::Colour colour);
    /** The colour of text that its markup does not colour; kept by clear (false). */
    void setTextColour (juce::Colour colour);
    void setShowLinkTooltips (bool show);
    void setMobileStyle (bool mobile);
    void setScrollable (bool scrollable);

    StyledTextView& getTextEditor() noexcept { return *editor; }
    const juce::String& lastSearchText() const noexcept { return searchText; }
    const std::vector<Link>& getLinks() const noexcept { return links; }
    const juce::StringArray& getImageSources() const noexcept { return imageSources; }
    int getNumImages() const noexcept { return images.size(); }
    juce::ImageComponent* getImageComponent (int index) const noexcept { return images[index]; }
    int getTextHeight() const noexcept { return textHeight; }
    int getCharacterPosition() const noexcept { return characterPosition; }
    int getSearchPosition() const noexcept { return searchPosition; }
    bool isTooltipVisible() const noexcept { return tooltipVisible; }
    const juce::String& getTooltipText() const noexcept { return tooltipText; }

    /** The link whose range holds that character index, or nullptr. */
    const Link* findLinkAt (int characterIndex) const;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    std::function<void (const juce::String&)> onLinkClicked;

private:
    struct Converter;

    void applyFont();
    void appendText (const juce::String& text);
    void insertEntity (const juce::String& name);
    void handleTag (const juce::String& tag);
    void applyStyleRules (const juce::String& tag, bool saving);
    void handleImage (const juce::String& tag);
    const Link* linkUnderMouse (const juce::MouseEvent& e) const;
    juce::Component* textHolder() const;

    juce::String searchText;
    juce::StringArray imageSources;
    std::unique_ptr<StyledTextView> editor;
    std::unique_ptr<juce::Component> touchOverlay;
    juce::Viewport viewport;
    int characterPosition = 0, searchPosition = 0;
    juce::String fontFace, savedFontFace;
    float fontSize = 18.0f, savedFontSize = 18.0f;
    int styleFlags = 0;
    juce::Colour textColour { 0xFFFFFFFF }, savedTextColour { 0xFFFFFFFF };
    juce::Colour linkColour { 0xFFFFFF00 };
    bool showLinkTooltips = true, mobileStyle = false;
    int textHeight = 0;
    bool insideComment = false;
    int listItemCounter = 1;
    bool orderedList = false;
    bool tooltipVisible = false;
    juce::String tooltipText;
    int tooltipX = 0, tooltipY = 0;
    juce::Font tooltipFont { "Arial", 14.0f, juce::Font::plain };
    int tooltipWidth = 100;
    juce::OwnedArray<juce::ImageComponent> images;
    juce::String linkTarget;
    int linkStart = 0, linkEnd = 0;
    std::vector<Link> links;

    // Conversion state of the current setHtml call.
    juce::juce_wchar lastAdded = 0;
    bool preformatted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvoHtmlTextEdit)
};
