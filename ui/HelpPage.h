#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/EditorPageContext.h"
#include "ui/editor/ControlDispatch.h"
#include "ui/editor/HelpHistory.h"

class QvoHtmlTextEdit;

/** The HELP page: its pages in the order of the search and of the exported manual, the
    view's history, the tab that closing help returns to, the search and the manual
    export. Message thread only. */
class HelpPage
{
public:
    explicit HelpPage (EditorPageContext context);

    /** Sets the page list. */
    void fillPages();
    const juce::StringArray& getPages() const noexcept { return pages; }

    /** Connects the help view of a newly built surface and shows the first page. */
    void setupView (QvoHtmlTextEdit& view);
    /** Forgets the view of a surface that goes. */
    void detachView() noexcept { history.view = nullptr; }

    /** Carries out a help action of the control events. */
    void handle (const ControlDispatch::Decision& decision, double value);

    /** Opens a page from another page; closing help returns to that page. */
    void open (const juce::String& pageName);
    /** Shows a page in the view and adds it to the history. */
    void showPage (const juce::String& pageName);
    void goBack();
    /** Looks for a text in the pages after a start page (all pages for an empty or unknown
        one) and shows the first page that holds it; false when none does. */
    bool find (const juce::String& text, const juce::String& startPage);
    juce::String currentPage() const { return history.currentPage; }
    /** Exports the manual: 0 one HTML file, 1 one PNG image. */
    void exportManual (int format);

    /** The tab index that closing help shows. */
    int getReturnTab() const noexcept { return returnTab; }

private:
    QvoHtmlTextEdit* findView() const;
    void search (const juce::String& text);
    void searchAgain();
    /** Tells in the shared dialog that the manual could not be written to the file. */
    void tellExportFailed (const juce::File& target);

    EditorPageContext context;
    juce::StringArray pages;
    HelpHistory history;
    int returnTab = 0;

    JUCE_DECLARE_NON_COPYABLE (HelpPage)
};
