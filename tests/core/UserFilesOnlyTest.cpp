// Every read and write of a user's file goes through core/files (UserFiles): only there
// is a file checked to be a regular file within a size cap, an XML document checked for
// its depth before the recursive parser sees it, and a file replaced through a temporary
// file. A direct framework file call anywhere else is a road around those checks, and the
// places that took such roads were where hostile files got in. This test walks every
// subsystem folder of the tree and fails on such a call outside the module, but for the
// few places listed below, each with the reason it is no user file or cannot be read
// whole.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace
{
const juce::File sourceRoot { ZW6_SOURCE_DIR };

/** Direct file access of the framework and of the C and C++ libraries. */
const std::vector<std::pair<const char*, std::regex>> forbidden = {
    { "a framework file read or write",
      std::regex (R"((\.|->)\s*(loadFileAsData|loadFileAsString|readLines|createInputStream|createOutputStream|replaceWithText|replaceWithData|appendText|appendData|copyFileTo)\s*\()") },
    { "the raw XML parser", std::regex (R"(\bXmlDocument\b|\bparseXML\b|\bparseXMLIfTagMatches\b)") },
    { "a framework file stream", std::regex (R"(\bFileInputStream\b|\bFileOutputStream\b|\bTemporaryFile\b|\bMemoryMappedFile\b)") },
    { "a C or C++ file stream", std::regex (R"(\b[io]?fstream\b|\bfopen\b|(^|[^\w:>])::open\s*\(|\bopenat\s*\()") },
    { "the framework's settings file, which reads its file itself",
      std::regex (R"(\bApplicationProperties\b|\bPropertiesFile\b(?!::))") },
    { "a file opened by a reader of its own", std::regex (R"(\bcreateReaderFor\s*\(|\bcreateFromImageFile\b|\bImageCache::getFromFile\b)") },
};

struct Allowed
{
    const char* path;      // relative to the source root
    const char* pattern;   // the description of the forbidden form it may use
    const char* why;
};

const Allowed allowed[] = {
    { "services/QvoJuceAudioPlayer.cpp", "a file opened by a reader of its own",
      "an audio file is streamed while it plays, never read whole; it is checked to be a regular file through UserFiles::check first" },
    { "services/QvoLoudnessMapVewer.cpp", "a framework file stream",
      "the loudness map streams the same audio file for its digest, after UserFiles::check" },
    { "services/QvoLoudnessMapVewer.cpp", "a file opened by a reader of its own",
      "the loudness map streams the same audio file for its levels, after UserFiles::check" },
    { "processor/QvoMidiMapManager.cpp", "a framework file read or write",
      "loadFromUrl opens a URL of the network there; a local file goes through UserFiles" },
    { "processor/CrashLogWriter.cpp", "a C or C++ file stream",
      "the crash log is written from a signal handler, where only async-signal-safe system calls may run (it writes aside and renames itself)" },
    { "resources/generator/EmbedResources.cpp", "a C or C++ file stream",
      "the build-time generator of the resource table reads the tree's own files; it is no part of the program" },
};

bool isAllowed (const juce::String& path, const char* pattern)
{
    for (const auto& a : allowed)
        if (path == a.path && juce::String (pattern) == a.pattern)
            return true;
    return false;
}

/** The source with comments and the contents of string and character literals blanked
    (line ends kept, so line numbers stay right): a call named in a comment is no call. */
std::string codeOnly (const std::string& text)
{
    std::string out (text);
    enum class State { code, line, block, string, character, raw } state = State::code;
    std::string rawEnd;

    for (size_t i = 0; i < out.size(); ++i)
    {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : 0;

        switch (state)
        {
            case State::code:
                if (c == '/' && next == '/')      { state = State::line; out[i] = ' '; }
                else if (c == '/' && next == '*') { state = State::block; out[i] = ' '; out[i + 1] = ' '; ++i; }
                else if (c == 'R' && next == '"' && (i == 0 || ! std::isalnum ((unsigned char) text[i - 1])))
                {
                    const auto open = text.find ('(', i);
                    rawEnd = ")" + text.substr (i + 2, open - i - 2) + "\"";
                    state = State::raw;
                    i = open;
                }
                else if (c == '"')  state = State::string;
                else if (c == '\'') state = State::character;
                break;
            case State::line:
                if (c == '\n') state = State::code; else out[i] = ' ';
                break;
            case State::block:
                if (c == '*' && next == '/') { state = State::code; out[i] = ' '; out[i + 1] = ' '; ++i; }
                else if (c != '\n') out[i] = ' ';
                break;
            case State::string:
            case State::character:
                if (c == '\\') { out[i] = ' '; if (next != '\n' && i + 1 < out.size()) out[++i] = ' '; }
                else if ((state == State::string && c == '"') || (state == State::character && c == '\'')) state = State::code;
                else if (c != '\n') out[i] = ' ';
                break;
            case State::raw:
                if (text.compare (i, rawEnd.size(), rawEnd) == 0) { i += rawEnd.size() - 1; state = State::code; }
                else if (c != '\n') out[i] = ' ';
                break;
        }
    }
    return out;
}

/** Every folder of the tree that builds a part of the program: each top-level folder with
    a CMakeLists.txt, but the tests, the benchmarks and the tools. */
juce::Array<juce::File> subsystemFolders()
{
    juce::Array<juce::File> folders;
    for (const auto& entry : juce::RangedDirectoryIterator (sourceRoot, false, "*", juce::File::findDirectories))
    {
        const auto folder = entry.getFile();
        const auto name = folder.getFileName();
        if (name.startsWith (".") || name == "tests" || name == "bench" || name == "tools" || name == "build" || name == "cmake")
            continue;
        if (folder.getChildFile ("CMakeLists.txt").existsAsFile())
            folders.add (folder);
    }
    return folders;
}
} // namespace

TEST (UserFilesOnly, NoSubsystemReadsOrWritesAFileAroundTheModule)
{
    const auto folders = subsystemFolders();
    for (const char* expected : { "core", "engine", "processor", "widgets", "ui", "miditools", "services", "standalone", "resources" })
        EXPECT_TRUE (folders.contains (sourceRoot.getChildFile (expected))) << "the walk misses " << expected;

    const auto module = sourceRoot.getChildFile ("core/files");
    int filesRead = 0;
    juce::StringArray found;

    for (const auto& folder : folders)
    {
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*.cpp;*.h", juce::File::findFiles))
        {
            const auto file = entry.getFile();
            if (file.isAChildOf (module))
                continue;

            ++filesRead;
            const auto path = file.getRelativePathFrom (sourceRoot);
            const auto code = codeOnly (file.loadFileAsString().toStdString());

            for (const auto& [what, pattern] : forbidden)
            {
                for (std::sregex_iterator m (code.begin(), code.end(), pattern), end; m != end; ++m)
                {
                    if (isAllowed (path, what))
                        continue;
                    const auto line = 1 + std::count (code.begin(), code.begin() + m->position(), '\n');
                    found.add (path + ":" + juce::String ((int) line) + ": " + what + " (" + m->str() + ")");
                }
            }
        }
    }

    EXPECT_GT (filesRead, 300);
    EXPECT_TRUE (found.isEmpty()) << "read or write through core/files/UserFiles.h instead:\n"
                                  << found.joinIntoString ("\n");
}

TEST (UserFilesOnly, EveryAllowedPlaceStillNeedsItsException)
{
    // An exception that nothing uses any more is taken off the list, so that the list
    // only ever shrinks to what truly is no user file.
    for (const auto& a : allowed)
    {
        const auto file = sourceRoot.getChildFile (a.path);
        ASSERT_TRUE (file.existsAsFile()) << a.path;
        const auto code = codeOnly (file.loadFileAsString().toStdString());

        bool used = false;
        for (const auto& [what, pattern] : forbidden)
            if (juce::String (what) == a.pattern && std::regex_search (code, pattern))
                used = true;

        EXPECT_TRUE (used) << a.path << " is allowed " << a.pattern << " but no longer uses it";
    }
}

TEST (UserFilesOnly, TheWalkSeesCallsButNotComments)
{
    const auto hits = [] (const std::string& source)
    {
        const auto code = codeOnly (source);
        int n = 0;
        for (const auto& [what, pattern] : forbidden)
            n += (int) std::distance (std::sregex_iterator (code.begin(), code.end(), pattern), std::sregex_iterator());
        return n;
    };

    EXPECT_EQ (hits ("auto d = file.loadFileAsData();"), 1);
    EXPECT_EQ (hits ("auto x = juce::parseXML (file);"), 1);
    EXPECT_EQ (hits ("juce::FileOutputStream out (f);"), 1);
    EXPECT_EQ (hits ("auto s = f->createInputStream();"), 1);
    EXPECT_EQ (hits ("FILE* f = fopen (p, \"r\");"), 1);
    EXPECT_EQ (hits ("int fd = ::open (path, O_RDONLY);"), 1);
    EXPECT_EQ (hits ("void HelpPage::open (const juce::String& name) {}"), 0);
    EXPECT_EQ (hits ("// file.loadFileAsData() in a comment\n/* juce::parseXML */ int a;"), 0);
    EXPECT_EQ (hits ("auto t = \"file.loadFileAsString()\"; auto r = R\"x(fopen ()x\";"), 0);
    EXPECT_EQ (hits ("UserFiles::replaceWithData (f, d, n); view.appendText (s);"), 1);
    EXPECT_EQ (hits ("juce::PropertiesFile::Options options; juce::PropertiesFile file (f, options);"), 1);
}
