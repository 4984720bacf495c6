#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** Read-only styled text that grows at its end: runs of text, each with its font and
    colour, wrapped at word boundaries into lines.

    The framework's text editor lays out its whole text again for every run appended, so
    a long page of many styles took minutes to build. Here appending lays out only the new
    words, and a change of width lays out everything once: building a page costs time in
    proportion to its length. Painting draws only the lines in view.

    The calls mirror the framework's text editor where the HTML view uses them, and its
    colour IDs (TextEditor::textColourId, backgroundColourId, highlightColourId,
    highlightedTextColourId) apply. */
class StyledTextView : public juce::Component
{
public:
    StyledTextView();
    ~StyledTextView() override;

    //==============================================================================
    /** Empties the text; the font and colours stay. */
    void clear();

    /** The font of text appended from now on. */
    void setFont (const juce::Font& newFont);
    const juce::Font& getFont() const noexcept { return currentFont; }

    /** Appends text in the current font and text colour (the caret is always at the end
        while text is added). */
    void insertTextAtCaret (const juce::String& text);
    void moveCaretToEnd();
    void setCaretPosition (int index);
    int getCaretPosition() const noexcept { return caretPosition; }

    juce::String getText() const;
    int getTotalNumChars() const noexcept { return (int) characters.size(); }

    /** Height of the laid-out text including the top indent, and its width. */
    int getTextHeight() const noexcept;
    int getTextWidth() const noexcept;

    void setHighlightedRegion (juce::Range<int> region);
    juce::Range<int> getHighlightedRegion() const noexcept { return highlight; }

    /** The caret's rectangle, and that of any character index, in this component's
        coordinates (scrolling included). */
    juce::Rectangle<int> getCaretRectangle() const { return getCaretRectangleForCharIndex (caretPosition); }
    juce::Rectangle<int> getCaretRectangleForCharIndex (int index) const;

    /** The character index nearest a point in this component's coordinates. */
    int getTextIndexAt (int x, int y) const;

    void setScrollbarsShown (bool shown);
    void setLineSpacing (float spacing);
    void setIndents (int left, int top);
    /** Mouse selection of text (off: presses only scroll or click). */
    void setSelectionEnabled (bool enabled) noexcept { selectable = enabled; }

    /** The component that holds the laid-out text and scrolls inside this one; images
        placed over the text go in here. */
    juce::Component& getTextHolder() noexcept;
    juce::Viewport& getViewport() noexcept { return viewport; }

    /** The text of an area of the laid-out text (text-holder coordinates) as an image. */
    juce::Image renderText (juce::Rectangle<int> area, float scale = 1.0f);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void colourChanged() override;

private:
    class Holder;
    friend class Holder;

    enum class Kind { word, space, newline };

    struct Run
    {
        int start;
        juce::Font font;
        juce::Colour colour;
    };

    struct Atom
    {
        int start, length, run;
        Kind kind;
        float width;
        float x = 0.0f;
        int line = 0;
    };

    struct Line
    {
        int firstAtom;
        float y, height, fontHeight, descent;
    };

    void appendAtom (int start, int length, Kind kind);
    void placeAtom (int index);
    void startLine (float y, int firstAtom, const juce::Font& font);
    void relayout();
    float wrapWidth() const;
    void updateHolderSize();
    juce::String atomText (const Atom& a) const;
    float prefixWidth (const Atom& a, int count) const;
    int atomAt (int index) const;
    int lineAt (float y) const;
    int indexAtHolderPoint (juce::Point<float> p) const;
    void paintText (juce::Graphics& g, juce::Rectangle<int> clip);

    std::vector<juce::juce_wchar> characters;
    std::vector<Run> runs;
    std::vector<Atom> atoms;
    std::vector<Line> lines;
    float cursorX = 0.0f;
    float laidOutWidth = -1.0f;

    juce::Font currentFont;
    float lineSpacing = 1.0f;
    int leftIndent = 4, topIndent = 4;
    static constexpr int rightEdgeSpace = 2;
    int caretPosition = 0;
    juce::Range<int> highlight;
    bool selectable = true;
    int dragAnchor = -1;

    juce::Viewport viewport;
    std::unique_ptr<Holder> holder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StyledTextView)
};
