/*
 * Renders a small subset of HTML into a styled text view. setHtml scans the page one character at
 * a time and gathers plain text in a pending buffer, which is flushed to the view whenever a tag
 * or entity starts. Each complete tag goes to handleTag, which changes the current face, size,
 * style flags and colour. Closing tags restore one saved value per property, not a stack, so
 * nested tags of one kind restore only the last saved state. Links are kept as character ranges
 * for the mouse handlers. Images become child components laid over blank lines reserved in the
 * text. In mobile style the editor, sized to its whole text, scrolls inside a drag-scrolling
 * viewport.
 */
#include "widgets/QvoHtmlTextEdit.h"
#include "cmake/lazy-libraries/LazyLibraries.h"
#include "widgets/ColourShading.h"
#include "core/files/UserFiles.h"
#include "resources/EmbeddedResources.h"

namespace
{
// Left and top indents of the text; images are placed at the same left indent.
constexpr int leftIndent = 5;
constexpr int topIndent = 20;
// Height of the link tooltip box drawn by paintOverChildren.
constexpr int tooltipHeight = 25;
/** The largest image file read from the working folder (a device or a pipe is never read). */
constexpr juce::int64 maxImageBytes = 64 * 1024 * 1024;

bool startsWithIgnoreCase (const juce::String& s, const char* prefix)
{
    return s.startsWithIgnoreCase (prefix);
}

/** The value of attribute `name`: the text after the first `name=` (case-sensitive) up
    to the next double quote, with double quotes removed. A value without quotes runs to
    the next double quote of the tag, or is empty when there is none. */
juce::String attributeValue (const juce::String& tag, const juce::String& name)
{
    const int at = tag.indexOf (name + "=");

    if (at < 0)
        return {};

    // Example: for the tag font color="#00ff00" the rest after color= is "#00ff00" with its
    // leading quote, which gives #00ff00.
    auto rest = tag.substring (at + name.length() + 1);

    if (rest.startsWithChar ('"'))
        return rest.substring (1).upToFirstOccurrenceOf ("\"", false, false);

    if (! rest.containsChar ('"'))
        return {};

    return rest.upToFirstOccurrenceOf ("\"", false, false).removeCharacters ("\"");
}

juce::Colour colourFromHex (const juce::String& value)
{
    // Only the low 24 bits are kept and the alpha is forced opaque, so #80ff0000 gives opaque red.
    return juce::Colour (0xFF000000u | (juce::uint32) (value.removeCharacters ("#").getHexValue32() & 0xFFFFFF));
}

/** The code point of a numeric entity "#ddd", 0 when it is not one or names no character
    (0, a surrogate half or beyond U+10FFFF). */
juce::juce_wchar numericEntity (const juce::String& name)
{
    if (! name.startsWithChar ('#') || name.length() < 2)
        return 0;

    const auto digits = name.substring (1);

    if (! digits.containsOnly ("0123456789"))
        return 0;

    juce::int64 code = 0;

    // Checked after every digit, so a long run of digits stops at the first value past U+10FFFF
    // (1114111) and never overflows. #65 gives 'A'; a hex form such as #x41 fails the digit test.
    for (auto ch : digits)
    {
        code = code * 10 + (ch - '0');

        if (code > 0x10FFFF)
            return 0;
    }

    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF))
        return 0;

    return (juce::juce_wchar) code;
}

juce::String resourceNameOf (const juce::String& fileName)
{
    // Matches the embedded resource names: logo-big.png becomes logobig_png.
    return fileName.replaceCharacter ('.', '_').removeCharacters ("-");
}
}

QvoHtmlTextEdit::QvoHtmlTextEdit()
{
    editor = std::make_unique<StyledTextView>();
    editor->setScrollbarsShown (false);
    editor->setLineSpacing (1.1f);
    editor->setIndents (leftIndent, topIndent);
    editor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);

    const auto background = editor->findColour (juce::TextEditor::backgroundColourId);
    const auto highlight = editor->findColour (juce::TextEditor::highlightColourId);
    // The original highlight colour was read before this line replaces it. The new highlight
    // contrasts with the background, and highlighted text contrasts with that original highlight.
    editor->setColour (juce::TextEditor::highlightColourId, ColourShading::contrasting (background, 1.0f));
    editor->setColour (juce::TextEditor::highlightedTextColourId, ColourShading::contrasting (highlight, 1.0f));

    addAndMakeVisible (*editor);
    // Sets the default face, size and white text before any page is loaded.
    clear (true);
    resized();
    // Listening to every child as well lets mouseMove and mouseUp see events over the editor, and
    // in mobile style over the overlay on top of it.
    addMouseListener (this, true);
}

QvoHtmlTextEdit::~QvoHtmlTextEdit()
{
    removeMouseListener (this);
    images.clear();
    touchOverlay.reset();
    // false keeps the viewport from deleting the editor, which the unique pointer owns.
    viewport.setViewedComponent (nullptr, false);
}

void QvoHtmlTextEdit::clear (bool resetFont)
{
    // Empties the view along with the link, image and search state. Font, size, colour and flags
    // return to the defaults only when resetFont is set, so a caller can carry the current style
    // into the next page.
    characterPosition = 0;
    searchPosition = 0;
    searchText.clear();
    links.clear();
    images.clear();
    editor->clear();
    editor->setCaretPosition (0);
    insideComment = false;
    preformatted = false; // an unclosed pre section must not swallow the next page

    if (resetFont)
    {
        fontFace = savedFontFace = "Verdana";
        fontSize = savedFontSize = 18.0f;
        textColour = savedTextColour = juce::Colour (0xFFFFFFFF);
        styleFlags = 0;
        applyFont();
        editor->setColour (juce::TextEditor::textColourId, juce::Colours::white);
    }
}

void QvoHtmlTextEdit::applyFont()
{
    // Rebuilt from face, size and flags; handleTag calls it after each change to any of the three.
    editor->setFont (juce::Font (fontFace, fontSize, styleFlags));
}

void QvoHtmlTextEdit::appendText (const juce::String& text)
{
    if (text.isEmpty())
        return;

    // Always appends at the end, wherever the caret or a search highlight was left.
    // characterPosition counts the characters appended, which is the index space that link ranges
    // use.
    editor->moveCaretToEnd();
    editor->insertTextAtCaret (text);
    characterPosition += text.length();
}

void QvoHtmlTextEdit::insertEntity (const juce::String& name)
{
    juce::juce_wchar ch = 0;

    // A non-breaking space becomes a plain space. A name that is neither listed nor numeric
    // inserts nothing and leaves lastAdded as it was.
    if (name == "nbsp")       ch = ' ';
    else if (name == "amp")   ch = '&';
    else if (name == "quot")  ch = '"';
    else if (name == "lt")    ch = '<';
    else if (name == "gt")    ch = '>';
    else if (name == "laquo") ch = 0xAB;
    else if (name == "raquo") ch = 0xBB;
    else                      ch = numericEntity (name);

    if (ch != 0)
    {
        appendText (juce::String::charToString (ch));
        lastAdded = ch;
    }
}

void QvoHtmlTextEdit::setHtml (const juce::String& html)
{
    // setHtml adds to what the view already shows, and only clear empties it; imageSources lists
    // the images of this call alone.
    imageSources.clear();
    lastAdded = 0;

    // CRLF endings become single newlines, which the whitespace folding below expects.
    const auto text = html.replace ("\r\n", "\n");
    juce::String pending, tag, entity;
    // Tags met between an '&' and its ';' are held and run once the entity is inserted, so the
    // entity's character keeps the style in force where it was written.
    juce::StringArray heldTags;
    bool inTag = false, inEntity = false, afterPre = false;

    auto flush = [&]
    {
        appendText (pending);
        pending.clear();
    };

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        // The character after a closing pre tag belongs to it (the pages put a line
        // break there); a tag right after it is read as a tag.
        if (afterPre)
        {
            afterPre = false;

            if (c != '<')
                continue;
        }

        // Inside a pre section every character, tags and entities included, goes into pending
        // unchanged and unfolded. Only a closing pre tag, in any case, ends the section, and the
        // whole section is appended at once in the monospaced font.
        if (preformatted && ! inTag)
        {
            pending += juce::String::charToString (c);

            if (pending.endsWithIgnoreCase ("</pre>"))
            {
                // Removed in any case, just as it was matched.
                pending = pending.replace ("</pre>", {}, true);
                flush();
                handleTag ("/pre");
                afterPre = true;
            }

            continue;
        }

        if (inTag)
        {
            if (c == '>')
            {
                // A comment may contain '>': the tag keeps growing until a '>' follows '--'. So
                // <!-- a > b --> is read as one tag and dropped.
                if (tag.startsWith ("!--"))
                {
                    insideComment = true;

                    if (! tag.endsWith ("--"))
                    {
                        tag += ">";
                        continue;
                    }

                    insideComment = false;
                    inTag = false;
                    continue;
                }

                inTag = false;

                if (inEntity)
                    heldTags.add (tag);
                else
                    handleTag (tag);
            }
            else
            {
                tag += juce::String::charToString (c);
            }

            continue;
        }

        if (c == '<')
        {
            // Text gathered so far is appended before the tag can change the style, so it keeps
            // the style it was written in.
            flush();
            inTag = true;
            tag.clear();
            continue;
        }

        if (inEntity)
        {
            if (c == ';')
            {
                inEntity = false;
                insertEntity (entity);

                for (auto& held : heldTags)
                    handleTag (held);

                heldTags.clear();
            }
            else
            {
                entity += juce::String::charToString (c);
            }

            continue;
        }

        if (c == '&')
        {
            flush();
            inEntity = true;
            entity.clear();
            continue;
        }

        // Whitespace folding: after a line break, spaces and newlines are dropped; a space after a
        // space is dropped; a source newline becomes a space. So a, newline, two spaces, b gives
        // "a b". Tabs are kept.
        if (lastAdded == '\n' && (c == ' ' || c == '\n'))
            continue;

        if (lastAdded == ' ' && c == ' ')
            continue;

        const auto added = c == '\n' ? (juce::juce_wchar) ' ' : c;
        pending += juce::String::charToString (added);
        lastAdded = added;
    }

    flush();
    // Measured once the page is complete; resized uses it for the editor's height in mobile style,
    // and exportToPng for the image height.
    textHeight = editor->getTextHeight();

    if (mobileStyle)
        resized();
}

void QvoHtmlTextEdit::applyStyleRules (const juce::String& tag, bool saving)
{
    // The pre tag passes false because it has already saved the font it replaces; the other
    // callers save here first.
    if (saving)
    {
        savedFontSize = fontSize;
        savedTextColour = textColour;
        savedFontFace = fontFace;
    }

    juce::StringArray declarations;
    // Example: style="font-size:14px; color:#00ff00" splits into two declarations and sets size 14
    // with opaque green. Single quotes keep a quoted family name whole.
    declarations.addTokens (attributeValue (tag, "style"), ";", "'");

    for (auto& declaration : declarations)
    {
        juce::StringArray parts;
        parts.addTokens (declaration, ":", "'");

        if (parts.size() < 2)
            continue;

        const auto name = parts[0].trim();
        const auto value = parts[1].trim();

        // Only the part after the first ':' is read. A size counts only in px, and 14.5px gives
        // 14. Bold and underline are added to the flags already set.
        if (name == "text-decoration" && value.contains ("underline"))
            styleFlags |= juce::Font::underlined;
        else if (name == "font-weight" && value.contains ("bold"))
            styleFlags |= juce::Font::bold;
        else if (name == "font-size" && value.contains ("px"))
            fontSize = (float) value.replace ("px", {}).getIntValue();
        else if (name == "font-family")
            fontFace = value.removeCharacters ("'");
        else if (name == "color")
        {
            textColour = colourFromHex (value);
            editor->setColour (juce::TextEditor::textColourId, textColour);
        }
    }

    applyFont();
}

void QvoHtmlTextEdit::handleTag (const juce::String& tag)
{
    auto lineBreak = [this] (const char* text)
    {
        appendText (text);
        lastAdded = '\n';
    };

    auto restoreColour = [this]
    {
        textColour = savedTextColour;
        editor->setColour (juce::TextEditor::textColourId, textColour);
    };

    // The tag arrives without angle brackets. Bare names are compared exactly and
    // case-sensitively, and tags with attributes by prefix in any case. A tag not listed does
    // nothing. Closing style tags flip their flag with exclusive or, so each must follow its
    // opening tag.
    if (startsWithIgnoreCase (tag, "br ") || tag == "br")
    {
        lineBreak ("\n");
    }
    else if (tag == "i" || tag == "em")         { styleFlags |= juce::Font::italic; applyFont(); }
    else if (tag == "/i" || tag == "/em")       { styleFlags ^= juce::Font::italic; applyFont(); }
    else if (tag == "b" || tag == "strong")     { styleFlags |= juce::Font::bold; applyFont(); }
    else if (tag == "/b" || tag == "/strong")   { styleFlags ^= juce::Font::bold; applyFont(); }
    else if (tag == "u")                        { styleFlags |= juce::Font::underlined; applyFont(); }
    else if (tag == "/u")                       { styleFlags ^= juce::Font::underlined; applyFont(); }
    else if (startsWithIgnoreCase (tag, "a "))
    {
        // A link replaces the style flags with underline alone and shows linkColour; the colour it
        // had is saved for the closing tag.
        savedTextColour = textColour;
        styleFlags = juce::Font::underlined;
        applyFont();
        editor->setColour (juce::TextEditor::textColourId, linkColour);

        if (tag.containsIgnoreCase ("href"))
        {
            const int at = tag.indexOfIgnoreCase ("href=");
            // Everything after href= with its double quotes removed: href="page2" gives page2.
            linkTarget = at >= 0 ? tag.substring (at + 5).removeCharacters ("\"") : juce::String();
            // The link runs from the character count here to the count at the closing tag, that
            // end excluded.
            linkStart = characterPosition;
            linkEnd = std::max (linkEnd, characterPosition);
        }
    }
    else if (tag == "/a")
    {
        styleFlags ^= juce::Font::underlined;
        applyFont();
        editor->setColour (juce::TextEditor::textColourId, savedTextColour);
        linkEnd = characterPosition;
        // Keeps the stored range ordered, with start never after end.
        linkStart = std::min (linkStart, linkEnd);
        links.push_back ({ linkTarget, linkStart, linkEnd });
    }
    else if (startsWithIgnoreCase (tag, "font "))
    {
        if (tag.containsIgnoreCase ("size"))
        {
            // Each font attribute saves only the value it changes; the closing font tag restores
            // face, size and colour together.
            savedFontSize = fontSize;
            fontSize = (float) attributeValue (tag, "size").getDoubleValue();
            applyFont();
        }

        if (tag.containsIgnoreCase ("color"))
        {
            savedTextColour = textColour;
            textColour = colourFromHex (attributeValue (tag, "color"));
            editor->setColour (juce::TextEditor::textColourId, textColour);
        }

        if (tag.containsIgnoreCase ("face"))
        {
            savedFontFace = fontFace;
            fontFace = attributeValue (tag, "face");
            applyFont();
        }
    }
    else if (tag == "/font")
    {
        fontFace = savedFontFace;
        fontSize = savedFontSize;
        applyFont();
        restoreColour();
    }
    else if (tag == "small")                    { savedFontSize = fontSize; fontSize *= 0.75f; applyFont(); }
    else if (tag == "big")                      { savedFontSize = fontSize; fontSize *= 1.25f; applyFont(); }
    else if (tag == "/small" || tag == "/big")  { fontSize = savedFontSize; applyFont(); }
    else if (startsWithIgnoreCase (tag, "ul"))  { orderedList = false; listItemCounter = 1; }
    else if (startsWithIgnoreCase (tag, "ol"))  { orderedList = true; listItemCounter = 1; }
    else if (startsWithIgnoreCase (tag, "li"))
    {
        // Numbering restarts at 1 at each ul or ol tag. Each item starts a new line with "  1. "
        // in an ordered list and "  - " otherwise.
        appendText (orderedList ? "\n  " + juce::String (listItemCounter) + ". " : juce::String ("\n  - "));
        ++listItemCounter;
    }
    else if (startsWithIgnoreCase (tag, "/ul") || startsWithIgnoreCase (tag, "/ol"))
    {
        lineBreak ("\n");
        orderedList = false;
    }
    else if (startsWithIgnoreCase (tag, "h") && tag.containsAnyOf ("1234"))
    {
        savedFontSize = fontSize;
        // The size is (10 − last digit) × 4: h1 gives 36, h2 32, h3 28, h4 24.
        fontSize = (float) ((10 - juce::String::charToString (tag.getLastCharacter()).getIntValue()) * 4);
        applyFont();
    }
    else if (startsWithIgnoreCase (tag, "/h") && tag.containsAnyOf ("1234"))
    {
        fontSize = savedFontSize;
        applyFont();
        // Two newlines end a heading, and lastAdded set to a newline drops the spaces after it.
        lineBreak ("\n\n");
    }
    else if (startsWithIgnoreCase (tag, "p ") || tag == "p")
    {
        lineBreak ("\n");

        if (tag.containsIgnoreCase ("style"))
            applyStyleRules (tag, true);
    }
    else if (tag == "/p")
    {
        lineBreak ("\n");
    }
    else if (startsWithIgnoreCase (tag, "span "))
    {
        if (tag.containsIgnoreCase ("style"))
            applyStyleRules (tag, true);
    }
    else if (tag == "/span")
    {
        // Restores face, size and colour and clears every style flag, including flags set before
        // the span.
        fontSize = savedFontSize;
        textColour = savedTextColour;
        fontFace = savedFontFace;
        styleFlags = 0;
        applyFont();
        editor->setColour (juce::TextEditor::textColourId, savedTextColour);
    }
    else if (startsWithIgnoreCase (tag, "pre"))
    {
        // Preformatted text uses the 12-point default monospaced face. Its own style rules are
        // applied without saving, so the closing tag brings back the font from before the section.
        styleFlags = 0;
        savedFontFace = fontFace;
        savedFontSize = fontSize;
        fontSize = 12.0f;
        fontFace = juce::Font::getDefaultMonospacedFontName();
        applyFont();

        if (tag.containsIgnoreCase ("style"))
            applyStyleRules (tag, false);

        preformatted = true;
    }
    else if (tag == "/pre")
    {
        fontSize = savedFontSize;
        fontFace = savedFontFace;
        preformatted = false;
        applyFont();
        // The colour comes from savedTextColour, which the pre tag itself does not save.
        restoreColour();
    }
    else if (startsWithIgnoreCase (tag, "img "))
    {
        handleImage (tag);
    }
}

juce::Component* QvoHtmlTextEdit::textHolder() const
{
    return &editor->getTextHolder();
}

void QvoHtmlTextEdit::handleImage (const juce::String& tag)
{
    const auto src = attributeValue (tag, "src");
    juce::MemoryBlock data;
    int size = 0;

    // The embedded copy comes first. Only when there is none is src read as a file under the
    // working folder, up to maxImageBytes.
    if (auto* bytes = EmbeddedResources::lookup (resourceNameOf (src).toRawUTF8(), size); bytes != nullptr && size > 0)
    {
        data.append (bytes, (size_t) size);
    }
    else if (src.isNotEmpty())
    {
        UserFiles::read (juce::File::getCurrentWorkingDirectory().getChildFile (src), data, maxImageBytes);
    }

    if (data.isEmpty())
    {
        // A missing image leaves a visible marker line, and the newline in lastAdded drops the
        // spaces after it.
        appendText ("[NOT FOUND: " + src + "]\n");
        lastAdded = '\n';
        return;
    }

    // A JPEG picture needs its library, bound on first use; one that cannot be had would
    // end the process inside the framework's reader, so the picture is named instead.
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    // FF D8 is the JPEG start-of-image marker.
    if (data.getSize() > 2 && bytes[0] == 0xff && bytes[1] == 0xd8)
    {
        const auto why = LazyLibraries::whyUnusable (LazyLibraries::Library::jpeg);
        if (! why.empty())
        {
            appendText ("[PICTURE NOT SHOWN: " + src + ": " + juce::String::fromUTF8 (why.c_str()) + "]\n");
            lastAdded = '\n';
            return;
        }
    }

    // Recorded once the bytes are found, whether or not they decode.
    imageSources.add (src);
    // Bytes that do not decode give an image of size 0, so the component stays empty and no lines
    // are reserved for it.
    const auto image = juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());

    auto* component = images.add (std::make_unique<juce::ImageComponent> (src));
    component->setImage (image);

    int w = image.getWidth(), h = image.getHeight();

    if (tag.containsIgnoreCase ("width"))
    {
        const int requested = attributeValue (tag, "width").getIntValue();

        // A width scales the height to match: a 400 by 300 image with width="200" becomes 200 by
        // 150.
        if (requested > 0 && w > 0)
        {
            h = (int) ((double) requested * (double) h / (double) w);
            w = requested;
        }
    }

    const auto fontHeight = editor->getFont().getHeight();
    // Placed on the text holder two font heights above the current text bottom, so the image moves
    // with the text.
    component->setBounds (leftIndent, editor->getTextHeight() - (int) (2.0f * fontHeight), w, h);

    if (auto* holder = textHolder())
        holder->addAndMakeVisible (component);

    // Blank lines reserve the image's height: 150 pixels at an 18-pixel font gives 8 lines (8.33
    // rounded).
    const int lines = fontHeight > 0.0f ? juce::roundToInt ((float) h / fontHeight) : 0;

    if (lines > 0)
    {
        appendText (juce::String::repeatedString ("\n", lines));
        lastAdded = '\n';
    }
}

// Searches case-insensitively from just past the last match. In "abcab", searching for ab returns
// 0, then 3, then 0 again with wrapAround. A different search text carries on from the same
// position.
bool QvoHtmlTextEdit::findText (const juce::String& text, bool wrapAround)
{
    if (text.isEmpty())
    {
        searchPosition = 0;
        searchText.clear();
        editor->setHighlightedRegion ({});
        return false;
    }

    searchText = text;
    const auto all = editor->getText();

    // Text not present anywhere returns false and leaves the position as it was.
    if (! all.containsIgnoreCase (text))
        return false;

    const int at = all.indexOfIgnoreCase (searchPosition, text);

    if (at >= 0)
    {
        editor->setHighlightedRegion ({ at, at + text.length() });
        searchPosition = at + text.length();
        editor->grabKeyboardFocus();

        // The viewport moves vertically to the caret's y, keeping its horizontal position.
        if (mobileStyle)
            viewport.setViewPosition (viewport.getViewPositionX(), editor->getCaretRectangle().getY());

        return true;
    }

    searchPosition = 0;
    // The retry passes false, so the search wraps at most once.
    return wrapAround ? findText (text, false) : false;
}

bool QvoHtmlTextEdit::exportToPng (const juce::URL& target)
{
    if (! target.isLocalFile())
        return false;

    const auto file = target.getLocalFile();

    if (file.isDirectory())
        return false;

    // The width leaves out the scroll bar, and the height is textHeight from the last setHtml;
    // with no text measured, the area is empty and nothing is written.
    const juce::Rectangle<int> area (0, 0, editor->getWidth() - viewport.getScrollBarThickness(), textHeight);

    if (area.isEmpty())
        return false;

    const auto snapshot = editor->renderText (area, 1.0f);

    // Written beside the target and moved over it only once complete, so a failed
    // export leaves the old file in place.
    juce::MemoryOutputStream png;

    // Encoded fully in memory first, so a failure returns before the file is touched.
    if (! juce::PNGImageFormat().writeImageToStream (snapshot, png))
        return false;

    return UserFiles::replaceWithData (file, png.getData(), png.getDataSize());
}

void QvoHtmlTextEdit::setBackgroundColour (juce::Colour colour)
{
    editor->setColour (juce::TextEditor::backgroundColourId, colour);
}

void QvoHtmlTextEdit::setTextColour (juce::Colour colour)
{
    // The saved colour follows too, so closing tags restore this colour.
    textColour = savedTextColour = colour;
    editor->setColour (juce::TextEditor::textColourId, colour);
}

void QvoHtmlTextEdit::setShowLinkTooltips (bool show)
{
    showLinkTooltips = show;
}

void QvoHtmlTextEdit::setMobileStyle (bool mobile)
{
    mobileStyle = mobile;

    if (mobile)
    {
        // The overlay is made once and covers the editor while the viewport drags the editor.
        // Events over the overlay still reach this component's listeners, and linkUnderMouse maps
        // them back to editor coordinates.
        if (touchOverlay == nullptr)
        {
            touchOverlay = std::make_unique<juce::Component>();
            editor->addAndMakeVisible (*touchOverlay);
        }

        viewport.setViewedComponent (editor.get(), false);
        // No bars are shown, but vertical scrolling is still allowed.
        viewport.setScrollBarsShown (false, false, true, false);
        viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
        addAndMakeVisible (viewport);
    }

    resized();
}

void QvoHtmlTextEdit::setScrollable (bool scrollable)
{
    // In mobile style the viewport's vertical bar scrolls; otherwise the editor uses its own.
    if (mobileStyle)
    {
        editor->setScrollbarsShown (false);
        viewport.setScrollBarsShown (scrollable, false, true, false);
    }
    else
    {
        editor->setScrollbarsShown (scrollable);
        viewport.setScrollBarsShown (false, false);
    }
}

const QvoHtmlTextEdit::Link* QvoHtmlTextEdit::findLinkAt (int index) const
{
    // A range excludes its end, so a link over 10 to 15 matches indices 10 to 14; the first listed
    // link wins.
    for (auto& link : links)
        if (link.start <= index && index < link.end)
            return &link;

    return nullptr;
}

const QvoHtmlTextEdit::Link* QvoHtmlTextEdit::linkUnderMouse (const juce::MouseEvent& e) const
{
    const auto p = e.getEventRelativeTo (editor.get()).getPosition();
    return findLinkAt (editor->getTextIndexAt (p.x, p.y));
}

void QvoHtmlTextEdit::mouseMove (const juce::MouseEvent& e)
{
    // A move off a link resets the cursor and hides the tooltip; a move onto one sets them again
    // below.
    if (editor->getMouseCursor() != juce::MouseCursor::NormalCursor)
    {
        editor->setMouseCursor (juce::MouseCursor::NormalCursor);
        tooltipVisible = false;
        repaint();
    }

    if (auto* link = linkUnderMouse (e))
    {
        editor->setMouseCursor (juce::MouseCursor::PointingHandCursor);

        // Only web targets get a tooltip, 10 pixels wider than its text and set 15 pixels right of
        // and below the pointer.
        if (link->target.startsWithIgnoreCase ("http") && showLinkTooltips)
        {
            tooltipVisible = true;
            tooltipText = link->target;
            tooltipWidth = (int) std::ceil (tooltipFont.getStringWidthFloat (tooltipText)) + 10;
            tooltipX = e.x + 15;
            tooltipY = e.y + 15;
            repaint();
        }
    }
}

void QvoHtmlTextEdit::mouseUp (const juce::MouseEvent& e)
{
    if (auto* link = linkUnderMouse (e))
    {
        // Copied before the callback, which may load a new page and clear links, leaving link
        // dangling.
        const auto target = link->target;

        // Web targets open in the default browser; any other target goes to onLinkClicked, when it
        // is set.
        if (target.startsWithIgnoreCase ("http"))
            juce::URL (target).launchInDefaultBrowser();
        else if (onLinkClicked)
            onLinkClicked (target);
    }
}

void QvoHtmlTextEdit::paintOverChildren (juce::Graphics& g)
{
    if (! tooltipVisible)
        return;

    // Kept inside the component: at width 300 with a tooltip 120 wide, an x of 250 becomes 180.
    const int x = std::max (0, std::min (tooltipX, getWidth() - tooltipWidth));
    const int y = std::max (0, std::min (tooltipY, getHeight() - tooltipHeight));
    const juce::Rectangle<int> box (x, y, tooltipWidth, tooltipHeight);

    g.setColour (juce::Colour (0xFFF5F5DC));
    g.fillRoundedRectangle (box.toFloat(), 5.0f);
    g.setColour (juce::Colours::black);
    g.setFont (tooltipFont);
    g.drawText (tooltipText, box, juce::Justification::centred, true);
}

void QvoHtmlTextEdit::resized()
{
    // The editor always leaves room for the viewport's scroll bar.
    const int width = getWidth() - viewport.getScrollBarThickness();
    // In mobile style the editor is as tall as its text and the viewport scrolls it; otherwise it
    // fills the height and scrolls itself.
    editor->setBounds (0, 0, width, mobileStyle ? textHeight : getHeight());

    if (mobileStyle)
    {
        if (touchOverlay != nullptr)
            touchOverlay->setBounds (editor->getLocalBounds());

        viewport.setBounds (getLocalBounds());
    }
}
