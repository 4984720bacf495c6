// The shipped help pages: what the view and the export rely on (links between pages by
// file name with href last, pictures that are embedded, the markup subset), and that
// every control of the main layout is explained somewhere.

#include "processor/PluginProcessor.h"
#include "processor/ProgramBank.h"
#include "processor/SettingsLocation.h"
#include "resources/EmbeddedResources.h"
#include "ui/editor/HelpHistory.h"
#include "widgets/QvoHtmlTextEdit.h"

#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <sstream>
#include <set>

namespace
{
const juce::StringArray& manualPages()
{
    static const juce::StringArray pages { "help.htm", "help_main_screen.htm", "help_files.htm", "help_edit_organ.htm",
                                           "help_edit_effects.htm", "help_remote_input.htm", "help_session_recorder.htm",
                                           "help_audio_player.htm", "help_cloud.htm", "help_global_settings.htm",
                                           "help_midi_map.htm", "help_midi_processor.htm", "help_eula.htm" };
    return pages;
}

std::vector<std::smatch> allMatches (const std::string& text, const std::regex& pattern)
{
    std::vector<std::smatch> found;
    for (auto it = std::sregex_iterator (text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
        found.push_back (*it);
    return found;
}

bool isEmbedded (const juce::String& fileName)
{
    int size = 0;
    return EmbeddedResources::lookup (HelpHistory::resourceNameOf (fileName).toRawUTF8(), size) != nullptr && size > 0;
}
}

TEST (HelpPages, LinksPointToPagesAndPicturesAreEmbedded)
{
    // The texts outlive the matches taken from them.
    std::vector<std::string> texts;
    for (const auto& page : manualPages())
        texts.push_back (HelpHistory::loadPageText (page).toStdString());

    const std::regex anchorTag ("<a ([^>]*)>", std::regex::icase);
    const std::regex imageTag ("<img ([^>]*)>", std::regex::icase);
    const std::regex entity ("&([^;]*);");
    const std::set<std::string> knownEntities { "nbsp", "amp", "quot", "lt", "gt", "laquo", "raquo" };
    std::set<std::string> linkedPages;

    for (int p = 0; p < manualPages().size(); ++p)
    {
        const auto& page = manualPages()[p];
        const auto& text = texts[(size_t) p];
        SCOPED_TRACE (page.toStdString());
        ASSERT_FALSE (text.empty());

        for (unsigned char c : text)
            EXPECT_TRUE (c == '\n' || c == '\t' || (c >= 32 && c < 127)) << "byte " << (int) c;

        // Body fragments: the export joins them under one head of its own.
        for (const char* outer : { "<html", "<body", "<head", "</body", "</html" })
            EXPECT_EQ (juce::String (text).indexOfIgnoreCase (outer), -1) << outer;

        for (const auto& m : allMatches (text, entity))
        {
            const auto name = m[1].str();
            const bool numeric = name.size() > 1 && name[0] == '#' && name.find_first_not_of ("0123456789", 1) == std::string::npos;
            EXPECT_TRUE (numeric || knownEntities.count (name) == 1) << "&" << name << ";";
        }

        // The view takes everything after href= as the target: href must come last.
        for (const auto& m : allMatches (text, anchorTag))
        {
            std::smatch target;
            const auto attributes = m[1].str();
            ASSERT_TRUE (std::regex_match (attributes, target, std::regex (R"re(.*\bhref="([^"]*)")re")))
                << "<a " << attributes << ">";
            const auto t = target[1].str();
            if (t.rfind ("http", 0) == 0)
                continue;
            EXPECT_TRUE (manualPages().contains (t)) << t;
            linkedPages.insert (t);
        }

        for (const auto& m : allMatches (text, imageTag))
        {
            std::smatch source;
            const auto attributes = m[1].str();
            ASSERT_TRUE (std::regex_search (attributes, source, std::regex (R"re(\bsrc="([^"]*)")re")));
            EXPECT_TRUE (isEmbedded (source[1].str())) << source[1].str();
        }

        // One picture per line: the view places a picture by the line it starts on.
        std::istringstream lines (text);
        for (std::string line; std::getline (lines, line);)
            EXPECT_LE (allMatches (line, imageTag).size(), 1u) << line;

        // The view agrees: every link it records is one of ours, and no picture is missing.
        QvoHtmlTextEdit view;
        view.setSize (800, 600);
        view.setHtml (juce::String (text));
        EXPECT_EQ (view.getLinks().size(), allMatches (text, anchorTag).size());
        EXPECT_FALSE (view.getTextEditor().getText().contains ("[NOT FOUND"));
        EXPECT_EQ (view.getNumImages(), (int) allMatches (text, imageTag).size());
    }

    // Every page but the home page is reachable by a link, the home page from every other.
    for (const auto& page : manualPages())
        EXPECT_EQ (linkedPages.count (page.toStdString()), 1u) << page;
    for (int p = 1; p < manualPages().size(); ++p)
        EXPECT_NE (texts[(size_t) p].find ("href=\"help.htm\""), std::string::npos) << manualPages()[p];
}

TEST (HelpPages, TheManualSpeaksOfWhatTheReaderSeesNotOfInternalControlNames)
{
    int size = 0;
    const auto* data = EmbeddedResources::lookup ("ZW6II_xml", size);
    ASSERT_NE (data, nullptr);
    const auto layout = juce::parseXML (juce::String::fromUTF8 (data, size));
    ASSERT_NE (layout, nullptr);

    // What a reader sees: the pages without their tags.
    juce::String manual;
    for (const auto& page : manualPages())
        manual << std::regex_replace (HelpHistory::loadPageText (page).toStdString(), std::regex ("<[^>]*>"), " ") << "\n";
    const auto visible = manual.toStdString();

    std::set<juce::String> ids;
    std::function<void (const juce::XmlElement&)> collect = [&] (const juce::XmlElement& e)
    {
        if ((e.hasTagName ("Parameter") || e.hasTagName ("Panel")) && e.getStringAttribute ("ID").isNotEmpty())
            ids.insert (e.getStringAttribute ("ID"));
        for (auto* child : e.getChildIterator())
            collect (*child);
    };
    collect (*layout);
    ASSERT_GT (ids.size(), 250u);

    // The layout's control IDs are no help to a player: the manual names controls by
    // what is written on them.
    for (const auto& id : ids)
    {
        const std::regex mention ("(^|[^A-Za-z0-9_])" + id.toStdString() + "($|[^A-Za-z0-9_])");
        EXPECT_FALSE (std::regex_search (visible, mention)) << id << " is named on a help page";
    }
    EXPECT_FALSE (manual.contains ("Control names"));
}

TEST (HelpPages, TheFilesTheManualNamesAreTheFilesTheProgramWrites)
{
    juce::String manual;
    for (const auto& page : manualPages())
        manual << HelpHistory::loadPageText (page) << "\n";

    PluginProjectAudioProcessor processor;
    ASSERT_NE (processor.programManager, nullptr);
    const auto bank = processor.programManager->getBankFile();
    for (const auto& name : { bank.getFileName(), processor.programManager->getBackupFile().getFileName(),
                              juce::String ("ZW6II.previous.programs"), juce::String ("ZW6-II.globals"),
                              juce::String ("ZW6-II.midimap") })
        EXPECT_TRUE (manual.contains (name)) << name;
    EXPECT_TRUE (manual.contains (bank.getParentDirectory().getFullPathName()
                                      .replace (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName(), "~")))
        << "the settings folder";
    for (const auto* wrong : { "ZW6-II.programs", "ZW6-II.previous.programs", "A message tells you when it is done",
                               "original manual" })
        EXPECT_FALSE (manual.contains (wrong)) << wrong;
}

TEST (HelpPages, TheBankBackupIsDescribedAsWhatItHolds)
{
    // The backup keeps the bank as it was last read, and every change reads the bank back
    // after writing it: after a change the backup is the bank itself, no earlier version.
    juce::File (SettingsLocation::settingsFolderPath()).deleteRecursively();
    PluginProjectAudioProcessor processor;
    auto& bank = *processor.programManager;
    ASSERT_GE (bank.storeProgram ("Backup check"), 0);
    juce::MemoryBlock bankBytes, backupBytes;
    ASSERT_TRUE (bank.getBankFile().loadFileAsData (bankBytes));
    ASSERT_TRUE (bank.getBackupFile().loadFileAsData (backupBytes));
    EXPECT_EQ (backupBytes, bankBytes);

    // So every clause of the manual that names the backup says that, and none promises
    // the version before a change. A clause ends at a line, a semicolon, a colon or a full
    // stop (a point followed by a space).
    const auto backupName = bank.getBackupFile().getFileName().toStdString();
    auto endsClause = [] (const std::string& text, size_t i)
    {
        const char c = text[i];
        return c == '\n' || c == ';' || c == ':' || (c == '.' && (i + 1 == text.size() || std::isspace ((unsigned char) text[i + 1])));
    };
    int mentions = 0;
    for (const auto& page : manualPages())
    {
        const auto visible = std::regex_replace (HelpHistory::loadPageText (page).toStdString(), std::regex ("<[^>]*>"), "\n");
        for (auto at = visible.find (backupName); at != std::string::npos; at = visible.find (backupName, at + 1))
        {
            size_t from = at, to = at + backupName.size();
            while (from > 0 && ! endsClause (visible, from - 1))
                --from;
            while (to < visible.size() && ! endsClause (visible, to))
                ++to;

            ++mentions;
            const juce::String clause (visible.substr (from, to - from));
            EXPECT_TRUE (clause.contains ("last read")) << page << ": " << clause;
            EXPECT_FALSE (clause.containsIgnoreCase ("before")) << page << ": " << clause;
        }
    }
    EXPECT_GE (mentions, 2) << "the programs page and the settings page's list of files";
}
