/*
 * A read-only view that lays styled text out itself inside a viewport. Inserted text is kept as
 * UTF-32 characters plus three indexes into them: runs (a font and colour from a start index),
 * atoms (a word, a stretch of blanks or one line break, each with its measured width and position)
 * and lines (first atom, top, height, font height and descent). placeAtom places atoms one at a
 * time, wrapping words at wrapWidth, and relayout repeats it over every atom when the width,
 * spacing or indents change. The inner Holder paints through paintText and turns presses and drags
 * into a highlighted range. Caret and hit-test positions use holder coordinates, shifted by the
 * holder's offset in the viewport.
 */
#include "widgets/StyledTextView.h"

#include <algorithm>
#include <cmath>

//==============================================================================
class StyledTextView::Holder : public juce::Component
{
public:
    explicit Holder (StyledTextView& v) : owner (v)
    {
        setInterceptsMouseClicks (true, true);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (owner.findColour (juce::TextEditor::backgroundColourId));
        // Only the lines that meet the clip area are drawn.
        owner.paintText (g, g.getClipBounds());
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (! owner.selectable)
            return;

        // A press starts a selection with an anchor and an empty region at that character.
        owner.dragAnchor = owner.indexAtHolderPoint (e.position);
        owner.setHighlightedRegion ({ owner.dragAnchor, owner.dragAnchor });
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        // mouseUp sets the anchor to -1, and drags are ignored until a new press sets it again.
        if (! owner.selectable || owner.dragAnchor < 0)
            return;

        const int at = owner.indexAtHolderPoint (e.position);
        // between orders the two ends, so a drag in either direction gives a valid range.
        owner.setHighlightedRegion (juce::Range<int>::between (owner.dragAnchor, at));
    }

    void mouseUp (const juce::MouseEvent&) override
    {
        owner.dragAnchor = -1;
    }

private:
    StyledTextView& owner;
};

//==============================================================================
StyledTextView::StyledTextView()
    : currentFont (14.0f)
{
    holder = std::make_unique<Holder> (*this);
    // The viewport is given the holder without ownership; this view keeps it in holder.
    viewport.setViewedComponent (holder.get(), false);
    // The scroll bars stay hidden until setScrollbarsShown turns the vertical one on.
    viewport.setScrollBarsShown (false, false);
    addAndMakeVisible (viewport);
    setWantsKeyboardFocus (true);
}

StyledTextView::~StyledTextView()
{
    // The holder is detached so that the viewport no longer refers to it when this view's members
    // go.
    viewport.setViewedComponent (nullptr, false);
}

juce::Component& StyledTextView::getTextHolder() noexcept
{
    return *holder;
}

//==============================================================================
void StyledTextView::clear()
{
    characters.clear();
    runs.clear();
    atoms.clear();
    lines.clear();
    // Resetting the pen to the left indent makes the next insertion start a fresh first line.
    cursorX = (float) leftIndent;
    caretPosition = 0;
    highlight = {};
    updateHolderSize();
    holder->repaint();
}

void StyledTextView::setFont (const juce::Font& newFont)
{
    // The font applies only to text inserted later; existing runs keep theirs.
    currentFont = newFont;
}

void StyledTextView::setLineSpacing (float spacing)
{
    // Line height is each font's height times this spacing, which never falls below 0.1.
    lineSpacing = juce::jmax (0.1f, spacing);
    relayout();
}

void StyledTextView::setIndents (int left, int top)
{
    leftIndent = left;
    topIndent = top;
    relayout();
}

void StyledTextView::setScrollbarsShown (bool shown)
{
    viewport.setScrollBarsShown (shown, false);
    // Showing a scroll bar changes the visible width, so resized checks the wrap width again.
    resized();
}

void StyledTextView::moveCaretToEnd()
{
    caretPosition = getTotalNumChars();
}

void StyledTextView::setCaretPosition (int index)
{
    caretPosition = juce::jlimit (0, getTotalNumChars(), index);
}

juce::String StyledTextView::getText() const
{
    std::vector<juce::juce_wchar> text (characters);
    text.push_back (0);
    // A copy gets a zero terminator so that it can be read as a UTF-32 string.
    return juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::CharPointer_UTF32::CharType*> (text.data())));
}

//==============================================================================
void StyledTextView::insertTextAtCaret (const juce::String& text)
{
    if (text.isEmpty())
        return;

    const auto colour = findColour (juce::TextEditor::textColourId);
    const int start = getTotalNumChars();

    // A new run starts only when the current font or text colour differs from the last run's;
    // otherwise the text joins that run.
    if (runs.empty() || runs.back().font != currentFont || runs.back().colour != colour)
        runs.push_back ({ start, currentFont, colour });

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        characters.push_back (p.getAndAdvance());

    // Split the new text into words, blanks and line breaks, and place each.
    const int end = getTotalNumChars();
    int i = start;

    // Example: "hi  there\n" gives a word "hi", a two-character blank atom, a word "there" and a
    // line break.
    while (i < end)
    {
        const auto c = characters[(size_t) i];

        if (c == '\n')
        {
            appendAtom (i, 1, Kind::newline);
            ++i;
            continue;
        }

        // Tabs and carriage returns group with spaces into blank atoms.
        const bool blank = c == ' ' || c == '\t' || c == '\r';
        int j = i + 1;

        while (j < end)
        {
            const auto d = characters[(size_t) j];
            if (d == '\n' || (d == ' ' || d == '\t' || d == '\r') != blank)
                break;
            ++j;
        }

        appendAtom (i, j - i, blank ? Kind::space : Kind::word);
        i = j;
    }

    caretPosition = getTotalNumChars();
    updateHolderSize();
    holder->repaint();
}

juce::String StyledTextView::atomText (const Atom& a) const
{
    std::vector<juce::juce_wchar> text (characters.begin() + a.start, characters.begin() + a.start + a.length);

    // Tabs and carriage returns are measured and drawn as single spaces.
    for (auto& c : text)
        if (c == '\t' || c == '\r')
            c = ' ';

    text.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::CharPointer_UTF32::CharType*> (text.data())));
}

void StyledTextView::appendAtom (int start, int length, Kind kind)
{
    // Each atom belongs to the newest run, the one insertTextAtCaret just pushed or kept. Line
    // breaks keep width 0. Each tab adds three more space widths to its atom, so with 4 px spaces
    // one tab measures 16 px.
    Atom a { start, length, (int) runs.size() - 1, kind, 0.0f };

    if (kind != Kind::newline)
    {
        const auto& font = runs[(size_t) a.run].font;
        a.width = font.getStringWidthFloat (atomText (a));

        // A tab stands for four blanks.
        for (int k = 0; k < length; ++k)
            if (characters[(size_t) (start + k)] == '\t')
                a.width += 3.0f * font.getStringWidthFloat (" ");
    }

    atoms.push_back (a);
    placeAtom ((int) atoms.size() - 1);
}

void StyledTextView::startLine (float y, int firstAtom, const juce::Font& font)
{
    // fontHeight and descent are kept apart from the spaced height, for the baseline and the
    // caret.
    lines.push_back ({ firstAtom, y, font.getHeight() * lineSpacing, font.getHeight(), font.getDescent() });
    cursorX = (float) leftIndent;
}

void StyledTextView::placeAtom (int index)
{
    auto& a = atoms[(size_t) index];
    const auto& font = runs[(size_t) a.run].font;

    // The first atom ever placed opens the first line at the top indent.
    if (lines.empty())
        startLine ((float) topIndent, index, font);

    // A word that does not fit goes to a new line, unless it starts the line already.
    if (a.kind == Kind::word && cursorX > (float) leftIndent && cursorX + a.width > (float) leftIndent + wrapWidth())
    {
        // Only words wrap: blanks stay on their line, and a word wider than the wrap width stays
        // alone on its line, overhanging.
        const auto& last = lines.back();
        startLine (last.y + last.height, index, font);
    }

    auto& line = lines.back();

    // The first atom of a line sets its metrics, replacing the previous atom's font taken by
    // startLine. Later atoms can only raise them, so the tallest font on the line decides.
    if (line.firstAtom == index)
    {
        line.height = font.getHeight() * lineSpacing;
        line.fontHeight = font.getHeight();
        line.descent = font.getDescent();
    }
    else
    {
        line.height = juce::jmax (line.height, font.getHeight() * lineSpacing);
        line.fontHeight = juce::jmax (line.fontHeight, font.getHeight());
        line.descent = juce::jmax (line.descent, font.getDescent());
    }

    a.x = cursorX;
    a.line = (int) lines.size() - 1;
    cursorX += a.width;

    // A line break opens the next line at once. After a final break, that line has firstAtom equal
    // to atoms.size().
    if (a.kind == Kind::newline)
        startLine (line.y + line.height, index + 1, font);
}

void StyledTextView::relayout()
{
    lines.clear();
    cursorX = (float) leftIndent;

    for (int i = 0; i < (int) atoms.size(); ++i)
        placeAtom (i);

    // The width is remembered so that resized can tell whether wrapping needs redoing.
    laidOutWidth = wrapWidth();
    updateHolderSize();
    holder->repaint();
}

float StyledTextView::wrapWidth() const
{
    // The result is at least 1 pixel, so wrapping always has a positive width.
    return (float) juce::jmax (1, viewport.getMaximumVisibleWidth() - leftIndent - rightEdgeSpace);
}

int StyledTextView::getTextHeight() const noexcept
{
    if (atoms.empty() || lines.empty())
        return topIndent;

    // As a text editor measures it: the last line's text without the spacing below it;
    // after a final line break, the empty line it opens counts twice (text placed at
    // "height minus two lines" then starts on that empty line).
    const auto& lastAtom = atoms.back();

    // Example: font height 14 and an open last line at y 30 give 30 + 28 = 58.
    if (lastAtom.kind == Kind::newline)
    {
        const auto& open = lines.back();
        return juce::roundToInt (open.y + 2.0f * open.fontHeight);
    }

    const auto& line = lines[(size_t) lastAtom.line];
    return juce::roundToInt (line.y + line.fontHeight);
}

int StyledTextView::getTextWidth() const noexcept
{
    return holder->getWidth();
}

void StyledTextView::updateHolderSize()
{
    // The holder never shrinks below 1 x 1.
    holder->setSize (juce::jmax (1, viewport.getMaximumVisibleWidth()), juce::jmax (1, getTextHeight()));
}

//==============================================================================
void StyledTextView::setHighlightedRegion (juce::Range<int> region)
{
    const auto limited = region.getIntersectionWith ({ 0, getTotalNumChars() });

    if (limited == highlight)
        return;

    highlight = limited;
    // The caret goes to the region's end, the larger index, whatever the drag direction.
    caretPosition = limited.getEnd();
    holder->repaint();

    // Like a text editor, keep the caret in view.
    const auto caret = getCaretRectangleForCharIndex (caretPosition) - holder->getPosition();
    const auto view = viewport.getViewArea();

    if (! view.contains (caret))
        viewport.setViewPosition (view.getX(), juce::jmax (0, caret.getY() - view.getHeight() / 3));
}

int StyledTextView::atomAt (int index) const
{
    // Atoms are appended in order and cover every character, so the last atom starting at or
    // before index holds it. An index before every atom gives 0.
    const auto it = std::upper_bound (atoms.begin(), atoms.end(), index,
                                      [] (int i, const Atom& a) { return i < a.start; });
    return it == atoms.begin() ? 0 : (int) (it - atoms.begin()) - 1;
}

int StyledTextView::lineAt (float y) const
{
    // This finds the last line whose top is at or above y; a y above the first line gives 0.
    const auto it = std::upper_bound (lines.begin(), lines.end(), y,
                                      [] (float v, const Line& l) { return v < l.y; });
    return it == lines.begin() ? 0 : (int) (it - lines.begin()) - 1;
}

float StyledTextView::prefixWidth (const Atom& a, int count) const
{
    if (count <= 0 || a.kind == Kind::newline)
        return 0.0f;

    // A whole atom uses its stored width, and a partial prefix is measured anew from its text.
    if (count >= a.length)
        return a.width;

    auto part = a;
    part.length = count;
    return runs[(size_t) a.run].font.getStringWidthFloat (atomText (part));
}

juce::Rectangle<int> StyledTextView::getCaretRectangleForCharIndex (int index) const
{
    // With no text, the caret sits at the indents with the current font's height.
    float x = (float) leftIndent, y = (float) topIndent, h = currentFont.getHeight();

    if (! atoms.empty() && ! lines.empty())
    {
        index = juce::jlimit (0, getTotalNumChars(), index);

        if (index >= getTotalNumChars())
        {
            const auto& last = atoms.back();
            const auto& line = lines.back();
            // After a final line break, the caret goes to the start of the empty open line.
            x = last.kind == Kind::newline ? (float) leftIndent : last.x + last.width;
            y = line.y;
            h = line.fontHeight;
        }
        else
        {
            const auto& a = atoms[(size_t) atomAt (index)];
            const auto& line = lines[(size_t) a.line];
            x = a.x + prefixWidth (a, index - a.start);
            y = line.y;
            h = line.fontHeight;
        }
    }

    // The rectangle is returned in this view's coordinates.
    const auto offset = holder->getPosition();
    return juce::Rectangle<float> (x, y, 2.0f, h).toNearestInt() + offset;
}

int StyledTextView::indexAtHolderPoint (juce::Point<float> p) const
{
    if (atoms.empty() || lines.empty())
        return 0;

    const int lineIndex = lineAt (p.y);
    const int first = lines[(size_t) lineIndex].firstAtom;
    const int next = lineIndex + 1 < (int) lines.size() ? lines[(size_t) lineIndex + 1].firstAtom : (int) atoms.size();

    // On the empty line after a final break, any point gives the end of the text.
    if (first >= (int) atoms.size())
        return getTotalNumChars();

    for (int i = first; i < next; ++i)
    {
        const auto& a = atoms[(size_t) i];

        // Reaching the line break means the point lies right of everything before it, so the index
        // just before the break is returned.
        if (a.kind == Kind::newline)
            return a.start;

        if (p.x < a.x)
            return a.start;

        if (p.x < a.x + a.width)
        {
            juce::Array<int> glyphs;
            juce::Array<float> offsets;
            runs[(size_t) a.run].font.getGlyphPositions (atomText (a), glyphs, offsets);

            // A point left of the midpoint between character k's left and right edges picks k.
            // Example: offsets 0, 6, 12 for "ab" and x = 8 within the atom fail against 3 and pass
            // against 9, so the index is start + 1.
            for (int k = 0; k + 1 < offsets.size() && k < a.length; ++k)
                if (p.x - a.x < (offsets[k] + offsets[k + 1]) * 0.5f)
                    return a.start + k;

            return a.start + a.length;
        }
    }

    // Past the line's right end, the index is the end of its last atom, or just before its line
    // break.
    const auto& last = atoms[(size_t) next - 1];
    return last.kind == Kind::newline ? last.start : last.start + last.length;
}

int StyledTextView::getTextIndexAt (int x, int y) const
{
    const auto offset = holder->getPosition();
    // The point is moved from this view's coordinates into holder coordinates.
    return indexAtHolderPoint (juce::Point<int> (x - offset.x, y - offset.y).toFloat());
}

//==============================================================================
void StyledTextView::paint (juce::Graphics& g)
{
    // Only the background is drawn here; the holder draws the text.
    g.fillAll (findColour (juce::TextEditor::backgroundColourId));
}

void StyledTextView::paintText (juce::Graphics& g, juce::Rectangle<int> clip)
{
    if (lines.empty())
        return;

    const auto highlightColour = findColour (juce::TextEditor::highlightColourId);
    const auto highlightedText = findColour (juce::TextEditor::highlightedTextColourId);

    // Drawing starts at the line containing the clip's top and stops after the bottom.
    for (int li = lineAt ((float) clip.getY()); li < (int) lines.size(); ++li)
    {
        const auto& line = lines[(size_t) li];

        if (line.y > (float) clip.getBottom())
            break;

        const int first = line.firstAtom;
        const int next = li + 1 < (int) lines.size() ? lines[(size_t) li + 1].firstAtom : (int) atoms.size();
        // The line's spacing lies below its text, as in a text editor.
        const auto baseline = line.y + line.fontHeight - line.descent;

        for (int i = first; i < next && i < (int) atoms.size(); ++i)
        {
            const auto& a = atoms[(size_t) i];

            if (a.kind == Kind::newline)
                continue;

            const auto& run = runs[(size_t) a.run];
            const juce::Range<int> range (a.start, a.start + a.length);
            const auto selected = highlight.getIntersectionWith (range);

            // The highlight covers the selected part of each atom, blanks included, over the full
            // spaced line height.
            if (! selected.isEmpty())
            {
                const auto x0 = a.x + prefixWidth (a, selected.getStart() - a.start);
                const auto x1 = a.x + prefixWidth (a, selected.getEnd() - a.start);
                g.setColour (highlightColour);
                g.fillRect (juce::Rectangle<float> (x0, line.y, x1 - x0, line.height));
            }

            if (a.kind == Kind::space)
                continue;

            g.setFont (run.font);
            // The highlighted-text colour is used only when the whole atom is selected; a partly
            // selected word keeps its run colour.
            g.setColour (! selected.isEmpty() && selected == range ? highlightedText : run.colour);
            g.drawSingleLineText (atomText (a), juce::roundToInt (a.x), juce::roundToInt (baseline));
        }
    }
}

juce::Image StyledTextView::renderText (juce::Rectangle<int> area, float scale)
{
    // area is in holder coordinates.
    return holder->createComponentSnapshot (area, false, scale);
}

void StyledTextView::resized()
{
    viewport.setBounds (getLocalBounds());

    // Text is wrapped again only when the wrap width changed; otherwise only the holder's size is
    // refreshed.
    if (std::abs (wrapWidth() - laidOutWidth) > 0.001f)
        relayout();
    else
        updateHolderSize();
}

void StyledTextView::colourChanged()
{
    // Colours are read at paint time, so both this view and the holder repaint.
    repaint();
    holder->repaint();
}
