#include "ui/editor/ManualExport.h"
#include "core/files/UserFiles.h"

#include "ui/PluginProjectAudioProcessorEditor.h"
#include "ui/editor/HelpHistory.h"
#include "widgets/QvoCustomWebBrowser.h"
#include "widgets/QvoHtmlTextEdit.h"

namespace ManualExport
{
std::function<void (const juce::URL&)> openInBrowser = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };

juce::String dateText (juce::Time time)
{
    static const char* const months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    return juce::String (time.getDayOfMonth()) + " " + months[time.getMonth()] + " " + juce::String (time.getYear())
         + " " + juce::String (time.getHours()) + ":" + juce::String (time.getMinutes()).paddedLeft ('0', 2)
         + ":" + juce::String (time.getSeconds()).paddedLeft ('0', 2);
}

// Links between pages become links to the pages' anchors in the one document. The home
// page's name has no "help_" prefix, so its links are rewritten by name as well;
// otherwise every "back to the contents" link of the export would point to a file
// that is not there.
static juce::String linksToAnchors (const juce::String& pageText)
{
    return pageText.replace ("href=\"help_", "href=\"#help_").replace ("href=\"help.htm\"", "href=\"#help.htm\"");
}

juce::String buildHtml (const juce::StringArray& pages, juce::Time time)
{
    juce::String html ("<html>\n<head>\n<style>\n"
                       "body { font-family: Verdana, Arial; background-color: #202020; color: #F0F0F0}\n"
                       "a { color: yellow}\n"
                       "</style>\n");

    for (const auto& page : pages)
    {
        html << "<a name=\"" << page << "\"></a>\n\n"
             << linksToAnchors (HelpHistory::loadPageText (page))
             << "\n\n<hr>\n<p style='page-break-before: always'>&nbsp;</p>\n\n";
    }

    html << "Exported by ZW6-II version " << PluginProjectAudioProcessorEditor::versionText << " - Date: " << dateText (time) << "\n\n</body>\n</html>\n";
    return html;
}

bool writeHtml (const juce::File& target, const juce::StringArray& pages, juce::Time time)
{
    if (target.isDirectory())
        return false;

    const auto document = QvoCustomWebBrowser::inlineLocalImages (buildHtml (pages, time));

    // Written aside and moved over the old file only when complete, so a failed write
    // leaves whatever was there. UTF-8 with nothing after the closing tag: a browser
    // reads a zero byte there as an error.
    return UserFiles::replaceWithData (target, document.toRawUTF8(), document.getNumBytesAsUTF8());
}

void renderAllPages (QvoHtmlTextEdit& view, const juce::StringArray& pages)
{
    view.clear (true);
    for (const auto& page : pages)
        view.setHtml (HelpHistory::loadPageText (page) + "<br><br>");
}
}
