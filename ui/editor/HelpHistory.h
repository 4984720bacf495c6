#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class QvoHtmlTextEdit;

/** The help view's pages and history: which page is shown, the pages visited before it
    with the scroll position each had when it was left, and the way back. */
struct HelpHistory
{
    struct Entry
    {
        juce::String page;
        int scrollPosition = 0;
    };

    /** The HELP tab's text view; not owned, null when the layout has none. */
    QvoHtmlTextEdit* view = nullptr;
    /** The last entry is the page shown. */
    std::vector<Entry> history;
    juce::String currentPage;

    /** A page's text from the embedded resources, each byte one character, up to its
        zero byte; empty when there is no such page. */
    static juce::String loadPageText (const juce::String& pageName);

    /** The embedded resource name of a page or picture file name. */
    static juce::String resourceNameOf (const juce::String& fileName);

    /** Shows a page; unless going back, it becomes a new history entry and the page left
        keeps its scroll position. A page that does not exist says so in the view. */
    void showPage (const juce::String& pageName, bool goingBack);

    /** Returns to the previous page at the position it was left; nothing on the first. */
    void goBack();

private:
    int scrollPositionOfView() const;
};
