#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include "widgets/WebPageFolder.h"

/** Shows an HTML page compiled into the program in the platform's web view. The page is
    written, with its local images embedded as data URIs, to a temporary file in a folder
    that belongs to this user and this view alone, and the view is pointed at that file.
    The view deletes its own files when it is destroyed.
*/
class QvoCustomWebBrowser : public juce::WebBrowserComponent
{
public:
    explicit QvoCustomWebBrowser (const juce::WebBrowserComponent::Options& options = {});
    ~QvoCustomWebBrowser() override;

    /** Shows an embedded page (or one from the development resources folder). */
    void loadPage (const juce::String& source);

    /** Writes the page to a new file of this view and navigates to it. */
    void showHtml (const juce::String& html);

    /** Replaces the source of every local image (the last img tag of each line) by a
        data URI of the embedded file. Needs no view. */
    static juce::String inlineLocalImages (const juce::String& html);

    /** The embedded file named by the part of the path after its last "/", else the file
        "../../Source/Resources/" + path under the working folder; empty when neither. */
    static juce::MemoryBlock loadLocalFile (const juce::String& path);

    /** The folder of this user's page files, with a final separator. */
    static juce::String getContentsFolder();

    /** This view's own page files. */
    const WebPageFolder& getPages() const noexcept { return pages; }

private:
    WebPageFolder pages;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvoCustomWebBrowser)
};
