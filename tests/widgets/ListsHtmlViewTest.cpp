// The HTML text view: conversion of the markup subset, links, images, search and export.

#include "widgets/QvoHtmlTextEdit.h"

#include "support/TestOutput.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Builds a synthetic single-click event at pos, with c as both the event and originating component
// and the same timestamp for the event and its mouse-down, so the view's handlers can be called
// directly without a real pointer.
juce::MouseEvent eventAt (juce::Component& c, juce::Point<int> pos)
{
    const auto p = pos.toFloat();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, p, now, 1, false);
}

// Wraps one view at a fixed 500 x 400 size, so results that depend on layout (caret rectangles,
// wrapping, image placement) stay the same from case to case.
struct View
{
    View() { view.setSize (500, 400); }

    // Returns the editor's plain text after converting html into an empty view.
    juce::String convert (const juce::String& html)
    {
        // Clearing first matters because setHtml appends to what is already there; without it,
        // text and links from the previous case would carry over.
        view.clear (true);
        view.setHtml (html);
        return view.getTextEditor().getText();
    }

    QvoHtmlTextEdit view;
};

// Image sources are looked up relative to the current working directory, so tests that need files
// on disk switch into a fresh folder and undo the switch when this goes out of scope.
struct ScopedWorkingFolder
{
    ScopedWorkingFolder()
    {
        previous = juce::File::getCurrentWorkingDirectory();
        // getNonexistentChildFile picks a name not yet in use, so a folder left over from an
        // earlier run is never reused or deleted by mistake.
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("zw6-html", {});
        folder.createDirectory();
        folder.setAsCurrentWorkingDirectory();
    }

    ~ScopedWorkingFolder()
    {
        // The old directory is restored before the folder is deleted, so the process is never left
        // working inside a removed directory.
        previous.setAsCurrentWorkingDirectory();
        folder.deleteRecursively();
    }

    juce::File previous, folder;
};
}

TEST (ListsHtmlView, ConvertsTheMarkupSubset)
{
    struct Case { const char* html; const char* text; };

    // Each case maps markup to the expected text. A space followed by a newline gives two spaces,
    // because the newline becomes its own space. "<br/>" with no space yields nothing, while "<br
    // />" breaks. An entity runs up to the next semicolon, so in "a&b c<b>d</b>;e" everything
    // between & and ; is dropped. Numeric references to 0, to surrogates (55296..57343) or above
    // 1114111, and ones that overflow, produce no character.
    const Case cases[] = {
        { "a   b", "a b" },
        { "a\nb", "a b" },
        { "a\r\nb", "a b" },
        { "a \nb", "a  b" },
        { "a\tb", "a\tb" },
        { "a<br>\nb", "a\nb" },
        { "a<BR >b", "a\nb" },
        { "a<br/>b", "ab" },
        { "a<br />b", "a\nb" },
        { "<p>one</p><p>two</p>", "\none\n\ntwo\n" },
        { "<h2>T</h2>\n x", "T\n\nx" },
        { "<h5>T</h5>", "T" },
        { "<ol><li>a<li>b</ol>c", "\n  1. a\n  2. b\nc" },
        { "<ul><li>a</ul>", "\n  - a\n" },
        { "a<!-- x > y -->b", "ab" },
        { "<unknown>x</unknown>", "x" },
        { "<pre>a  <b>\n x</pre>\ny", "a  <b>\n xy" },
        { "<pre>&amp;</PRE>\nz", "&amp;z" },
        { "&gt;&lt;&amp;&quot;&nbsp;", "><&\" " },
        { "&laquo;&raquo;", "\xc2\xab\xc2\xbb" },
        { "&#65;&#x41;&#6a;", "A" },
        { "x&copy;y", "xy" },
        { "red &amp; plain", "red & plain" },
        { "a&nbsp; b", "a b" },
        { "&#0;&#55296;&#57343;&#1114112;&#99999999999999999999;", "" },
        { "&#1114111;", "\xf4\x8f\xbf\xbf" },
        { "a&b c<b>d</b>;e", "ae" },
        { "<img src=\"nowhere.png\">", "[NOT FOUND: nowhere.png]\n" },
    };

    View v;

    // Both sides go through fromUTF8 because some expected strings hold multibyte UTF-8, such as
    // the guillemets.
    for (auto& c : cases)
        EXPECT_EQ (v.convert (juce::String::fromUTF8 (c.html)), juce::String::fromUTF8 (c.text)) << c.html;
}

TEST (ListsHtmlView, TagsSetTheFontForLaterText)
{
    struct Case { const char* html; float height; int style; juce::uint32 colour; };

    // Each case checks the font and colour left in effect for later text once the markup has been
    // read. Closing tags restore the default of 18 px, plain and white. <small> and <big> scale it
    // by 0.75 and 1.25 (13.5 and 22.5), and headings scale it too (h1 gives 36). A <p> font-size
    // stays after </p>. Inside <b>, <a> switches to underlined yellow and drops the bold. The
    // style value 7 is bold | italic | underlined.
    const Case cases[] = {
        { "", 18.0f, 0, 0xFFFFFFFF },
        { "<h1>", 36.0f, 0, 0xFFFFFFFF },
        { "<h2>", 32.0f, 0, 0xFFFFFFFF },
        { "<h4>", 24.0f, 0, 0xFFFFFFFF },
        { "<h2>x</h2>", 18.0f, 0, 0xFFFFFFFF },
        { "<b><i>", 18.0f, juce::Font::bold | juce::Font::italic, 0xFFFFFFFF },
        { "<b><i></b>", 18.0f, juce::Font::italic, 0xFFFFFFFF },
        { "<I>", 18.0f, 0, 0xFFFFFFFF },
        { "<strong><em><u>", 18.0f, 7, 0xFFFFFFFF },
        { "<small>", 13.5f, 0, 0xFFFFFFFF },
        { "<big>", 22.5f, 0, 0xFFFFFFFF },
        { "<big></big>", 18.0f, 0, 0xFFFFFFFF },
        { "<font size=\"3\">", 3.0f, 0, 0xFFFFFFFF },
        { "<font color=\"#102030\">", 18.0f, 0, 0xFF102030 },
        { "<font color=\"#102030\" size=\"30\"></font>", 18.0f, 0, 0xFFFFFFFF },
        { "<span style=\"font-size: 20px; color:#0a0b0c; font-weight: bold; text-decoration: underline\">",
          20.0f, juce::Font::bold | juce::Font::underlined, 0xFF0A0B0C },
        { "<span style=\"font-size: 20px; color:#0a0b0c\"></span>", 18.0f, 0, 0xFFFFFFFF },
        { "<p style=\"font-size:40px\">", 40.0f, 0, 0xFFFFFFFF },
        { "<p style=\"font-size:40px\"></p>", 40.0f, 0, 0xFFFFFFFF },
        { "<b><a href=\"x\">", 18.0f, juce::Font::underlined, 0xFFFFFF00 },
        { "<b><a href=\"x\"></a>", 18.0f, 0, 0xFFFFFFFF },
        { "<pre>", 12.0f, 0, 0xFFFFFFFF },
    };

    View v;

    for (auto& c : cases)
    {
        // The returned text is ignored; only the editor's current font and colour are checked.
        v.convert (c.html);
        const auto font = v.view.getTextEditor().getFont();
        EXPECT_FLOAT_EQ (font.getHeight(), c.height) << c.html;
        EXPECT_EQ (font.getStyleFlags(), c.style) << c.html;
        EXPECT_EQ (v.view.getTextEditor().findColour (juce::TextEditor::textColourId).getARGB(), c.colour) << c.html;
    }

    // Typeface names come from the face attribute and from a single-quoted font-family in a style.
    v.convert ("<font face=\"Serif Thing\">");
    EXPECT_EQ (v.view.getTextEditor().getFont().getTypefaceName(), "Serif Thing");
    v.convert ("<span style=\"font-family: 'Mono Thing'\">");
    EXPECT_EQ (v.view.getTextEditor().getFont().getTypefaceName(), "Mono Thing");

    // A size written without quotes reads as nothing: the smallest font the framework has.
    v.convert ("<font size=3>");
    // Only an upper bound is checked, since the exact minimum height belongs to the framework.
    EXPECT_LT (v.view.getTextEditor().getFont().getHeight(), 1.0f);
}

TEST (ListsHtmlView, LinksAreCharacterRanges)
{
    struct Case { const char* html; const char* target; int start, end; };

    // start and end are character indices into the converted text, with end exclusive. &copy; adds
    // no character, so its link starts at 0. &gt; adds one, so its link starts at 1. "T" plus the
    // two line breaks after </h1> put the link at 3..4.
    const Case cases[] = {
        { "go <a href=\"help2.htm\">here</a> now", "help2.htm", 3, 7 },
        { "<A HREF=\"Page.htm\">ab</a>", "Page.htm", 0, 2 },
        { "&copy;<a href=\"t\">ab</a>", "t", 0, 2 },
        { "&gt;<a href=\"t\">ab</a>", "t", 1, 3 },
        { "<h1>T</h1><a href=\"https://zw6.invalid/\">w</a>", "https://zw6.invalid/", 3, 4 },
    };

    View v;

    for (auto& c : cases)
    {
        v.convert (c.html);
        ASSERT_EQ (v.view.getLinks().size(), 1u) << c.html;
        const auto& link = v.view.getLinks()[0];
        EXPECT_EQ (link.target, c.target) << c.html;
        EXPECT_EQ (link.start, c.start) << c.html;
        EXPECT_EQ (link.end, c.end) << c.html;
    }

    // The text is "1 and 22" (8 characters): "one" covers index 0 and "two" covers 6..7. Indices
    // 1, 5 and 8, the last being the exclusive end, hit no link.
    v.convert ("<a href=\"one\">1</a> and <a href=\"two\">22</a>");
    ASSERT_EQ (v.view.getLinks().size(), 2u);
    ASSERT_NE (v.view.findLinkAt (0), nullptr);
    EXPECT_EQ (v.view.findLinkAt (0)->target, "one");
    EXPECT_EQ (v.view.findLinkAt (1), nullptr);
    EXPECT_EQ (v.view.findLinkAt (5), nullptr);
    ASSERT_NE (v.view.findLinkAt (6), nullptr);
    ASSERT_NE (v.view.findLinkAt (7), nullptr);
    EXPECT_EQ (v.view.findLinkAt (7)->target, "two");
    EXPECT_EQ (v.view.findLinkAt (8), nullptr);
}

TEST (ListsHtmlView, ClickOnALinkReportsItsTarget)
{
    View v;
    v.convert ("Read <a href=\"chapter3.htm\">chapter three</a> first");

    juce::StringArray clicked;
    v.view.onLinkClicked = [&] (const juce::String& t) { clicked.add (t); };

    auto& editor = v.view.getTextEditor();
    // Index 8 lies inside "chapter three" (indices 5..17) and index 1 inside "Read". The 3-pixel
    // shift moves each point off the caret line and into the character.
    const auto onLink = editor.getCaretRectangleForCharIndex (8).getCentre().translated (3, 0);
    const auto offLink = editor.getCaretRectangleForCharIndex (1).getCentre().translated (3, 0);

    // A release away from any link must report nothing.
    v.view.mouseUp (eventAt (editor, offLink));
    EXPECT_TRUE (clicked.isEmpty());

    // Hovering a link that is not a web address changes the cursor but shows no tooltip.
    v.view.mouseMove (eventAt (editor, onLink));
    EXPECT_EQ (editor.getMouseCursor(), juce::MouseCursor::PointingHandCursor);
    EXPECT_FALSE (v.view.isTooltipVisible()) << "only web links show a tooltip";

    v.view.mouseUp (eventAt (editor, onLink));
    EXPECT_EQ (clicked, juce::StringArray ("chapter3.htm"));

    v.view.mouseMove (eventAt (editor, offLink));
    EXPECT_EQ (editor.getMouseCursor(), juce::MouseCursor::NormalCursor);
}

TEST (ListsHtmlView, WebLinksShowATooltipUnlessSwitchedOff)
{
    View v;
    v.convert ("<a href=\"https://zw6.invalid/help\">web</a>");
    auto& editor = v.view.getTextEditor();
    const auto onLink = editor.getCaretRectangleForCharIndex (1).getCentre().translated (3, 0);

    v.view.mouseMove (eventAt (editor, onLink));
    EXPECT_TRUE (v.view.isTooltipVisible());
    EXPECT_EQ (v.view.getTooltipText(), "https://zw6.invalid/help");

    // With tooltips off, the pointer first moves away and then back, so the hover over the link is
    // judged again.
    v.view.setShowLinkTooltips (false);
    v.view.mouseMove (eventAt (editor, { 400, 300 }));
    v.view.mouseMove (eventAt (editor, onLink));
    EXPECT_FALSE (v.view.isTooltipVisible());
}

TEST (ListsHtmlView, ImagesComeFromTheWorkingFolderAndReserveLines)
{
    ScopedWorkingFolder folder;
    juce::Image picture (juce::Image::RGB, 40, 20, true);
    {
        juce::FileOutputStream out (folder.folder.getChildFile ("pic.png"));
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
    }

    View v;
    // The 40 x 20 picture is given width 80. Keeping its aspect ratio, height = 20 * 80 / 40 = 40,
    // and the picture sits 5 pixels in.
    const auto text = v.convert ("a<img src=\"pic.png\" width=\"80\">b");

    ASSERT_EQ (v.view.getNumImages(), 1);
    EXPECT_EQ (v.view.getImageSources(), juce::StringArray ("pic.png"));
    auto* image = v.view.getImageComponent (0);
    EXPECT_EQ (image->getName(), "pic.png");
    EXPECT_EQ (image->getWidth(), 80);
    EXPECT_EQ (image->getHeight(), 40);
    EXPECT_EQ (image->getX(), 5);
    EXPECT_TRUE (image->isShowing() || image->getParentComponent() != nullptr);
    // The picture reserves round(40 / 18) = 2 line breaks between "a" and "b".
    EXPECT_EQ (text, "a\n\nb") << "round (40 / 18) lines are reserved";

    // Embedded resources come first, looked up by the source with "." as "_" and "-" dropped
    // (this one is path data, not a picture: found, but it shows nothing).
    EXPECT_EQ (v.convert ("<img src=\"roller-icon.path\">"), "");
    // The source is recorded and counted as an image even though it draws nothing.
    EXPECT_EQ (v.view.getImageSources(), juce::StringArray ("roller-icon.path"));
    EXPECT_EQ (v.view.getNumImages(), 1);

    // A folder of that name is no image.
    folder.folder.getChildFile ("dir.png").createDirectory();
    // A directory with an image name is rejected: it is not counted and its source is not
    // recorded.
    EXPECT_EQ (v.convert ("<img src=\"dir.png\">"), "[NOT FOUND: dir.png]\n");
    EXPECT_EQ (v.view.getNumImages(), 0);
    EXPECT_TRUE (v.view.getImageSources().isEmpty());

    // Nor is a device: it would be read without end.
    ASSERT_EQ (symlink ("/dev/zero", folder.folder.getChildFile ("zero.png").getFullPathName().toRawUTF8()), 0);
    // zero.png is a symlink to /dev/zero and must be rejected like a missing file.
    EXPECT_EQ (v.convert ("<img src=\"zero.png\">"), "[NOT FOUND: zero.png]\n");
    EXPECT_EQ (v.view.getNumImages(), 0);
}

TEST (ListsHtmlView, FindTextWalksThroughMatchesAndWraps)
{
    View v;
    v.convert ("One two <b>one</b> three");

    // The search ignores case and starts at the beginning: "One" occupies 0..3, and the next "one"
    // starts after "One two " at 8.
    EXPECT_TRUE (v.view.findText ("one", true));
    EXPECT_EQ (v.view.getTextEditor().getHighlightedRegion(), juce::Range<int> (0, 3));
    EXPECT_EQ (v.view.lastSearchText(), "one");

    EXPECT_TRUE (v.view.findText ("ONE", true));
    EXPECT_EQ (v.view.getTextEditor().getHighlightedRegion(), juce::Range<int> (8, 11));

    // A third forward search wraps back to the first match.
    EXPECT_TRUE (v.view.findText ("one", true));
    EXPECT_EQ (v.view.getTextEditor().getHighlightedRegion(), juce::Range<int> (0, 3));

    // Searching backwards from the first match finds it once, then fails without wrapping and
    // leaves the position at 0.
    EXPECT_TRUE (v.view.findText ("one", false));
    EXPECT_FALSE (v.view.findText ("one", false));
    EXPECT_EQ (v.view.getSearchPosition(), 0);

    EXPECT_TRUE (v.view.findText ("three", false));
    const int position = v.view.getSearchPosition();
    // A failed search keeps the position but still records the searched text.
    EXPECT_FALSE (v.view.findText ("absent", true));
    EXPECT_EQ (v.view.getSearchPosition(), position);
    EXPECT_EQ (v.view.lastSearchText(), "absent");

    // An empty search resets the position, the stored text and the highlight.
    EXPECT_FALSE (v.view.findText ({}, true));
    EXPECT_EQ (v.view.getSearchPosition(), 0);
    EXPECT_TRUE (v.view.lastSearchText().isEmpty());
    EXPECT_TRUE (v.view.getTextEditor().getHighlightedRegion().isEmpty());
}

TEST (ListsHtmlView, ContentAccumulatesUntilCleared)
{
    View v;
    v.view.setHtml ("<a href=\"x\">one</a>");
    v.view.setHtml (" two");
    EXPECT_EQ (v.view.getTextEditor().getText(), "one two");
    // The position is the length of the accumulated text, "one two", which is 7.
    EXPECT_EQ (v.view.getCharacterPosition(), 7);
    EXPECT_EQ (v.view.getLinks().size(), 1u);

    v.view.findText ("two", false);
    v.view.clear (false);
    EXPECT_TRUE (v.view.getTextEditor().getText().isEmpty());
    EXPECT_TRUE (v.view.getLinks().empty());
    EXPECT_EQ (v.view.getCharacterPosition(), 0);
    EXPECT_TRUE (v.view.lastSearchText().isEmpty());
}

TEST (ListsHtmlView, ExportWritesAPngAndReplacesTheOldFile)
{
    ScopedWorkingFolder folder;
    View v;
    v.view.setBackgroundColour (juce::Colours::darkblue);
    v.convert ("<h1>Manual</h1><p>Some text for the export.</p>");

    const auto target = folder.folder.getChildFile ("manual.png");
    // The target is filled with text beforehand, so the test can tell that the export replaces it
    // rather than leaving it.
    target.replaceWithText ("old content");

    ASSERT_TRUE (v.view.exportToPng (juce::URL (target)));
    const auto image = juce::ImageFileFormat::loadFrom (target);
    ASSERT_TRUE (image.isValid());
    // The image is as wide as the editor minus a default viewport's scroll bar thickness, and as
    // tall as the laid-out text.
    EXPECT_EQ (image.getWidth(), v.view.getTextEditor().getWidth() - juce::Viewport().getScrollBarThickness());
    EXPECT_EQ (image.getHeight(), v.view.getTextHeight());
    // Converting the loaded image forces it to be decoded into pixels.
    image.createCopy().convertedToFormat (juce::Image::ARGB); // decodable

    target.copyFileTo (TestOutput::file ("widgets", "zw6-lists-html-export.png"));

    // A non-file URL makes the export fail.
    EXPECT_FALSE (v.view.exportToPng (juce::URL ("https://zw6.invalid/manual.png")));
    // Only manual.png may remain in the folder, so nothing temporary is left behind by either
    // export.
    EXPECT_EQ (folder.folder.findChildFiles (juce::File::findFiles, false, "*").size(), 1)
        << "no temporary file is left behind";

}

TEST (ListsHtmlView, MobileStyleScrollsInsteadOfSelecting)
{
    View v;
    v.view.setMobileStyle (true);
    v.view.setScrollable (true);

    juce::String page;
    for (int i = 0; i < 60; ++i)
        page << "<p>Line " << i << " of the page</p>";
    page << "<p>needle</p>";
    v.convert (page);

    auto& editor = v.view.getTextEditor();
    // The editor is sized to the whole text height, so the viewport, not the editor, does the
    // scrolling.
    EXPECT_EQ (editor.getHeight(), v.view.getTextHeight()) << "the whole text is laid out";
    EXPECT_GT (v.view.getTextHeight(), v.view.getHeight());

    // The editor's grandparent is the viewport, with the viewport's content holder between them.
    auto* viewport = dynamic_cast<juce::Viewport*> (editor.getParentComponent()->getParentComponent());
    ASSERT_NE (viewport, nullptr);
    EXPECT_EQ (viewport->getViewedComponent(), &editor);
    EXPECT_TRUE (viewport->isVerticalScrollBarShown());
    EXPECT_FALSE (viewport->isHorizontalScrollBarShown());

    // Presses over the text land on the transparent overlay, not on the text.
    auto* hit = editor.getComponentAt (40, 60);
    ASSERT_NE (hit, nullptr);
    EXPECT_NE (hit, &editor);
    // The overlay covers the editor exactly, so presses reach it instead of starting a text
    // selection.
    EXPECT_EQ (hit->getBounds(), editor.getLocalBounds());

    ASSERT_TRUE (v.view.findText ("needle", false));
    EXPECT_GT (viewport->getViewPositionY(), 0) << "scrolled to the match";

    v.view.setScrollable (false);
    EXPECT_FALSE (viewport->isVerticalScrollBarShown());
}

TEST (ListsHtmlView, RendersAHelpPage)
{
    ScopedWorkingFolder folder;
    juce::Image picture (juce::Image::RGB, 120, 40, true);
    juce::Graphics (picture).fillAll (juce::Colours::orange);
    {
        juce::FileOutputStream out (folder.folder.getChildFile ("panel.png"));
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
    }

    View v;
    v.view.setBackgroundColour (juce::Colour (0xFF101820));
    v.convert ("<h2>Drawbars</h2>\n<p>Pull a drawbar out to add its <b>footage</b>; push it in to remove it.</p>\n"
               "<img src=\"panel.png\">\n<ol><li>16' sub-octave<li>8' unison</ol>"
               "<p>See <a href=\"percussion.htm\">percussion</a> or <a href=\"https://zw6.invalid\">the web</a>.</p>"
               "<pre>upper: 88 8000 000</pre>\n<p><font color=\"#FF8080\">red</font> &amp; plain</p>");

    auto image = v.view.createComponentSnapshot (v.view.getLocalBounds());
    TestOutput::writePng (image, "widgets", "zw6-lists-html-page.png");

    // The image lies where its lines were reserved.
    ASSERT_EQ (v.view.getNumImages(), 1);
    const auto imageBounds = v.view.getImageComponent (0)->getBounds();
    // The centre of the image component is converted to editor coordinates and read from the
    // snapshot of the view.
    const auto centre = v.view.getTextEditor().getLocalPoint (v.view.getImageComponent (0), imageBounds.withZeroOrigin().getCentre());
    EXPECT_EQ (image.getPixelAt (centre.x, centre.y), juce::Colours::orange);

    // The link text is drawn in the link colour.
    const auto& text = v.view.getTextEditor().getText();
    const int at = text.indexOf ("percussion");
    const auto r = v.view.getTextEditor().getCaretRectangleForCharIndex (at + 1);
    bool yellow = false;
    // Text is antialiased, so instead of one exact colour the test looks for any yellowish pixel
    // (red and green above 200, blue below 100) in a 30-pixel strip starting at the second letter
    // of "percussion".
    for (int x = r.getX(); x < r.getX() + 30; ++x)
        for (int y = r.getY(); y < r.getBottom(); ++y)
            yellow = yellow || (image.getPixelAt (x, y).getRed() > 200 && image.getPixelAt (x, y).getGreen() > 200
                                && image.getPixelAt (x, y).getBlue() < 100);
    EXPECT_TRUE (yellow);
}

TEST (ListsHtmlView, ALongPageOfManyStylesConvertsWhole)
{
    // Thousands of style changes: each run is laid out once, where it is appended.
    juce::MemoryOutputStream page;
    // Each iteration adds two style runs, so the page holds 4000 bold and italic runs before the
    // final link.
    for (int i = 0; i < 2000; ++i)
        page << "<b>b" << i << "</b> <i>i</i> ";
    page << "<a href=\"end.htm\">end</a>";

    View v;
    v.view.setSize (300, 200);
    const auto text = v.convert (page.toString());

    EXPECT_TRUE (text.startsWith ("b0 i b1 i "));
    EXPECT_TRUE (text.endsWith ("b1999 i end"));
    ASSERT_EQ (v.view.getLinks().size(), 1u);
    // The link covers the last three characters, "end".
    EXPECT_EQ (v.view.getLinks()[0].start, text.length() - 3);
    EXPECT_EQ (v.view.getLinks()[0].end, text.length());

    // Wrapped into many lines that stack without gaps, and each character is found again
    // where it was laid out.
    auto& editor = v.view.getTextEditor();
    // A height above 100 lines of 20 pixels shows the text wrapped instead of running on one line.
    EXPECT_GT (editor.getTextHeight(), 100 * 20);
    // For each sampled index, the point just inside its caret rectangle must map back to the same
    // index, which shows the wrapped lines stack without gaps.
    for (int index : { 0, 5, text.length() / 2, text.length() - 2 })
    {
        const auto r = editor.getCaretRectangleForCharIndex (index);
        EXPECT_EQ (editor.getTextIndexAt (r.getX() + 1, r.getCentreY()), index) << index;
    }

    // A new width lays it out again, narrower: taller.
    const auto before = editor.getTextHeight();
    // A narrower view wraps the text into more lines, so the laid-out text gets taller.
    v.view.setSize (150, 200);
    EXPECT_GT (editor.getTextHeight(), before);
}
