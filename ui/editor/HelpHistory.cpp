/*
 * Loads help pages from the embedded resources and keeps the way back. showPage stores the scroll
 * position of the page being left, adds the new page as an entry and loads its text. goBack drops
 * the current entry and shows the one below with goingBack, so no entry is added again. In mobile
 * style it then restores that page's scroll position.
 */
#include "ui/editor/HelpHistory.h"

#include "resources/EmbeddedResources.h"
#include "widgets/QvoHtmlTextEdit.h"

juce::String HelpHistory::resourceNameOf (const juce::String& fileName)
{
    // For example, "help-intro.htm" becomes "helpintro_htm".
    return fileName.replaceCharacter ('.', '_').removeCharacters ("-");
}

juce::String HelpHistory::loadPageText (const juce::String& pageName)
{
    int size = 0;
    const auto* data = static_cast<const unsigned char*> (
        (const void*) EmbeddedResources::lookup (resourceNameOf (pageName).toRawUTF8(), size));

    if (data == nullptr || size <= 0)
        return {};

    // Each byte is one character (pages are plain ASCII; anything else stays one
    // character rather than breaking the page as a bad UTF-8 sequence would).
    std::vector<juce::juce_wchar> characters;
    characters.reserve ((size_t) size + 1);
    // Stops at size or at the first zero byte; the zero pushed after the loop ends the UTF-32
    // string.
    for (int i = 0; i < size && data[i] != 0; ++i)
        characters.push_back ((juce::juce_wchar) data[i]);
    characters.push_back (0);

    return juce::String (juce::CharPointer_UTF32 (characters.data()));
}

int HelpHistory::scrollPositionOfView() const
{
    if (view->isMobileStyle())
        return view->getViewport().getViewPositionY();
    // Outside mobile style, the caret's Y stands in for the scroll position.
    return view->getTextEditor().getCaretRectangle().getY();
}

void HelpHistory::showPage (const juce::String& pageName, bool goingBack)
{
    if (view == nullptr)
        return;

    if (! goingBack)
    {
        if (! history.empty())
            history.back().scrollPosition = scrollPositionOfView();
        history.push_back ({ pageName, 0 });
    }

    const auto text = loadPageText (pageName);
    view->clear (true);
    // A page that is missing still keeps its history entry.
    view->setHtml (text.isNotEmpty() ? text : "File " + pageName + " not found!");
    view->getTextEditor().setCaretPosition (0);
    currentPage = pageName;
}

void HelpHistory::goBack()
{
    if (view == nullptr || history.size() <= 1)
        return;

    history.pop_back();
    const auto entry = history.back();
    showPage (entry.page, true);

    // Only mobile style restores the position; otherwise the view stays at the top, where showPage
    // put the caret.
    if (view->isMobileStyle())
        view->getViewport().setViewPosition (0, entry.scrollPosition);
}
