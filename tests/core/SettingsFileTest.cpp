// The settings files are read and written by UserFiles::SettingsFile in the format the
// framework's properties file used: files written before stay readable, files written now
// read back in the framework's reader, byte for byte the same.

#include "core/files/SettingsFile.h"
#include "support/CountedInstructions.h"
#include "support/FifoWatchdog.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace
{
juce::File freshFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("zw6-settings-file", {}, false);
    folder.createDirectory();
    return folder;
}

void fill (juce::PropertySet& set)
{
    set.setValue ("WindowBounds", "10 20 716 537");
    set.setValue ("Name", juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 <&> \"quoted\"")));
    juce::XmlElement device ("DEVICESETUP");
    device.setAttribute ("deviceType", "ALSA");
    set.setValue ("audioSetup", &device);
    set.setValue ("Empty", juce::String());
}
} // namespace

TEST (SettingsFile, WritesWhatTheFrameworksPropertiesFileWritesAndReadsItBack)
{
    const auto folder = freshFolder();
    const auto theirs = folder.getChildFile ("theirs.settings");
    const auto ours = folder.getChildFile ("ours.settings");

    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile framework (theirs, options);
        fill (framework);
        ASSERT_TRUE (framework.save());
    }
    {
        UserFiles::SettingsFile file (ours, -1);
        fill (file);
        EXPECT_TRUE (file.needsToBeSaved());
        ASSERT_TRUE (file.save());
        EXPECT_FALSE (file.needsToBeSaved());
    }

    EXPECT_EQ (ours.loadFileAsString(), theirs.loadFileAsString());

    UserFiles::SettingsFile readBack (theirs, -1);
    juce::PropertiesFile::Options options;
    juce::PropertiesFile reference (theirs, options);
    EXPECT_EQ (readBack.getAllProperties(), reference.getAllProperties());
    EXPECT_EQ (readBack.getValue ("Name"), juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 <&> \"quoted\"")));

    folder.deleteRecursively();
}

TEST (SettingsFile, ASaveThatChangesNothingLeavesTheFileAsItIs)
{
    // Every instance saves its settings as it starts; a file that already holds what a
    // save writes is not replaced (a replacement is a new file: another inode). One whose
    // bytes differ, even by one, or that is gone, is written.
    const auto folder = freshFolder();
    const auto path = folder.getChildFile ("ours.settings");
    const auto inode = [&path]
    {
        struct stat info {};
        return ::stat (path.getFullPathName().toRawUTF8(), &info) == 0 ? (long long) info.st_ino : -1LL;
    };

    UserFiles::SettingsFile file (path, -1);
    fill (file);
    ASSERT_TRUE (file.save());
    const auto written = path.loadFileAsString();
    const auto first = inode();
    ASSERT_GE (first, 0);

    struct Case { const char* what; std::function<void()> before; bool replaced; };
    const Case cases[] = {
        { "nothing changed", [] {}, false },
        { "a value set again to what it was", [&file] { file.setValue ("WindowBounds", "10 20 716 537"); }, false },
        { "a value changed", [&file] { file.setValue ("WindowBounds", "10 20 716 538"); }, true },
        { "the file changed on disk, same length", [&path] { path.replaceWithText (path.loadFileAsString().replace ("538", "539")); }, true },
        { "the file cut short", [&path] { path.replaceWithText ("<PROPERTIES/>"); }, true },
        { "the file gone", [&path] { path.deleteFile(); }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.before();
        const auto before = inode();
        ASSERT_TRUE (file.save());
        EXPECT_EQ (inode() != before, c.replaced);
        EXPECT_FALSE (file.needsToBeSaved());
        UserFiles::SettingsFile readBack (path, -1);
        EXPECT_EQ (readBack.getAllProperties(), file.getAllProperties());
    }

    EXPECT_NE (written, path.loadFileAsString());
    folder.deleteRecursively();
}

TEST (SettingsFile, EveryKindOfKeyAndValueIsWrittenAsTheFrameworksPropertiesFileWritesIt)
{
    // The text is written straight from the pairs, not through the framework's tree and
    // writer: the framework's properties file is the reference, on names and values of
    // every kind of character, names long enough to wrap the line, and values that are
    // documents, look like one or only start like one.
    static const char* const pieces[] = {
        "a", "Z9", " ", ".,;:-()_+=?!$#@[]/|*%~{}'\\", "&", "<", ">", "\"", "\r\n", "\n", "\t", "\x01", "\x7f",
        "caf\xc3\xa9", "\xe2\x98\x83", "\xf0\x9f\x8e\xb9", "\xef\xbf\xbe", "&amp;", "&#10;",
        "<DEVICESETUP deviceType=\"ALSA\" rate=\"48000\"/>", "<a><b x='1'>t &amp; u</b><!-- c --></a>", "<",
    };
    constexpr int numPieces = (int) (sizeof (pieces) / sizeof (pieces[0]));

    juce::Random random (20240612);
    const auto text = [&] (int most)
    {
        juce::String s;
        for (int n = random.nextInt (most); --n >= 0;)
            s << juce::String (juce::CharPointer_UTF8 (pieces[random.nextInt (numPieces)]));
        return s;
    };

    const auto folder = freshFolder();
    const auto theirs = folder.getChildFile ("theirs.settings");
    const auto ours = folder.getChildFile ("ours.settings");

    for (int round = 0; round < 20; ++round)
    {
        theirs.deleteFile();
        ours.deleteFile();
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile framework (theirs, options);
        UserFiles::SettingsFile file (ours, -1);

        for (int i = 0; i < 60; ++i)
        {
            const auto key = "k" + juce::String (i) + (random.nextInt (4) == 0 ? juce::String::repeatedString ("n", random.nextInt (80)) : text (3));
            auto value = text (6);
            if (random.nextInt (5) == 0)
                value = juce::String::repeatedString (" ", random.nextInt (3)) + pieces[19 + random.nextInt (2)];
            framework.setValue (key, value);
            file.setValue (key, value);
        }

        ASSERT_TRUE (framework.save());
        ASSERT_TRUE (file.save());
        ASSERT_EQ (ours.loadFileAsString(), theirs.loadFileAsString()) << "round " << round;
    }

    folder.deleteRecursively();
}

TEST (SettingsFile, AFifoOrADeepDocumentIsNotRead)
{
    const auto folder = freshFolder();

    const auto fifo = folder.getChildFile ("fifo.settings");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    bool loaded = true;
    EXPECT_TRUE (endsWithoutAWriter (fifo, [&] { UserFiles::SettingsFile file (fifo, -1); loaded = file.reload(); }));
    EXPECT_FALSE (loaded);

    const auto deep = folder.getChildFile ("deep.settings");
    ASSERT_TRUE (deep.replaceWithText ("<PROPERTIES><VALUE name=\"a\">" + juce::String::repeatedString ("<x>", 100000) + "</VALUE></PROPERTIES>"));
    UserFiles::SettingsFile file (deep, -1);
    EXPECT_FALSE (file.reload());
    EXPECT_EQ (file.getAllProperties().size(), 0);

    folder.deleteRecursively();
}

namespace
{
/** A properties document around the given VALUE elements, byte for byte. */
std::string propertiesDocument (const std::string& values)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n" + values + "</PROPERTIES>\n";
}

bool writeBytes (const juce::File& file, const std::string& bytes)
{
    return file.replaceWithData (bytes.data(), bytes.size());
}

using Pairs = std::vector<std::pair<juce::String, juce::String>>;

Pairs pairsOf (juce::PropertySet& set)
{
    Pairs pairs;
    const auto& all = set.getAllProperties();
    for (int i = 0; i < all.size(); ++i)
        pairs.emplace_back (all.getAllKeys()[i], all.getAllValues()[i]);
    return pairs;
}

juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}
} // namespace

TEST (SettingsFile, KeysAreKeptAsWrittenCaseAndAll)
{
    struct Case
    {
        const char* what;
        const char* values;
        Pairs held;
    };
    const Case cases[] = {
        { "keys that differ only in case",
          "<VALUE name=\"FilterState\" val=\"stray\"/><VALUE name=\"filterState\" val=\"12.abc\"/>",
          { { "FilterState", "stray" }, { "filterState", "12.abc" } } },
        { "one key twice: the later value, in the first one's place",
          "<VALUE name=\"a\" val=\"1\"/><VALUE name=\"b\" val=\"2\"/><VALUE name=\"a\" val=\"3\"/>",
          { { "a", "3" }, { "b", "2" } } },
        { "a value that is a document, and a key without a name",
          "<VALUE name=\"\" val=\"x\"/><VALUE name=\"audioSetup\"><DEVICESETUP deviceType=\"ALSA\"/></VALUE>",
          { { "audioSetup", "<DEVICESETUP deviceType=\"ALSA\"/>" } } },
    };

    const auto folder = freshFolder();
    const auto file = folder.getChildFile ("keys.settings");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (writeBytes (file, propertiesDocument (c.values)));

        {
            UserFiles::SettingsFile settings (file, -1);
            EXPECT_EQ (pairsOf (settings), c.held);
            EXPECT_EQ (settings.getValue (c.held.back().first), c.held.back().second);
            settings.setNeedsToBeSaved (true);
        }

        // Written back as they were read, and read so again.
        UserFiles::SettingsFile again (file, -1);
        EXPECT_EQ (pairsOf (again), c.held) << file.loadFileAsString();
    }

    folder.deleteRecursively();
}

TEST (SettingsFile, EachValueKeepsItsCharactersWhateverBytesTheOthersHold)
{
    struct Case
    {
        const char* what;
        std::string values;
        Pairs held;   // empty: the file is refused
    };
    const auto snowman = utf8 ("\xc3\x9cn\xc3\xaf \xe2\x98\x83");   // "Ünï ☃"
    const Case cases[] = {
        { "UTF-8 throughout", "<VALUE name=\"Name\" val=\"\xc3\x9cn\xc3\xaf \xe2\x98\x83\"/>", { { "Name", snowman } } },
        { "ISO 8859-1 throughout",
          "<VALUE name=\"Name\" val=\"\xdcn\xef\"/><VALUE name=\"M\xfcller\" val=\"Caf\xe9\"/>",
          { { "Name", utf8 ("\xc3\x9cn\xc3\xaf") }, { utf8 ("M\xc3\xbcller"), utf8 ("Caf\xc3\xa9") } } },
        { "UTF-8 with one stray byte in another value",
          "<VALUE name=\"Name\" val=\"\xc3\x9cn\xc3\xaf \xe2\x98\x83\"/><VALUE name=\"Folder\" val=\"/home/Caf\xe9\"/>",
          { { "Name", snowman }, { "Folder", utf8 ("/home/Caf\xc3\xa9") } } },
        { "a stray byte in a key, UTF-8 in its value and in text",
          "<VALUE name=\"M\xfcller\" val=\"\xe2\x98\x83\"/><VALUE name=\"audioSetup\"><D n=\"\xc3\x9c\">\xc3\xaf</D></VALUE>",
          { { utf8 ("M\xc3\xbcller"), utf8 ("\xe2\x98\x83") }, { "audioSetup", "<D n=\"&#220;\">&#239;</D>" } } },
        { "UTF-8 and a stray byte in one value",
          "<VALUE name=\"Name\" val=\"\xc3\x9cn\xc3\xaf \xff\"/><VALUE name=\"Other\" val=\"\xe2\x98\x83\"/>", {} },
    };

    const auto folder = freshFolder();
    const auto file = folder.getChildFile ("text.settings");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (writeBytes (file, propertiesDocument (c.values)));

        if (c.held.empty())
        {
            // Neither reading could be right for every character: the file is refused, to
            // be set aside with this reason rather than written over.
            EXPECT_EQ (UserFiles::SettingsFile::readDocument (file), nullptr);
            EXPECT_EQ (UserFiles::SettingsFile::whyUnreadable (file), juce::String ("mixes UTF-8 with other bytes in one value"));
            UserFiles::SettingsFile settings (file, -1);
            EXPECT_FALSE (settings.reload());
            continue;
        }

        EXPECT_EQ (UserFiles::SettingsFile::whyUnreadable (file), juce::String());
        {
            UserFiles::SettingsFile settings (file, -1);
            EXPECT_EQ (pairsOf (settings), c.held);
            settings.setValue ("Changed", "1");
        }

        // The save that follows keeps every character.
        UserFiles::SettingsFile again (file, -1);
        auto expected = c.held;
        expected.emplace_back ("Changed", "1");
        EXPECT_EQ (pairsOf (again), expected);
    }

    folder.deleteRecursively();
}

TEST (SettingsFile, ReadingWorkGrowsInProportionToTheKeys)
{
    // The framework's pair array looked each key up by walking every key before it: n²/2
    // comparisons for a file of n keys, a minute for 100,000. Read in any order of the
    // keys, four times the keys take about the same instructions per key (a search adds a
    // logarithm), counted by callgrind in a program of their own, the framework's work
    // included; the walk would take about four times as many per key.
    constexpr int n = 2000;
    constexpr double mostGrowthPerKey = 1.4;

    struct Case { const char* what; std::function<juce::String (int i, int count)> key; };
    const Case cases[] = {
        { "ascending", [] (int i, int) { return "Key" + juce::String (i).paddedLeft ('0', 6); } },
        { "descending", [] (int i, int count) { return "Key" + juce::String (count - i).paddedLeft ('0', 6); } },
        { "pairs that differ only in case", [] (int i, int) { return juce::String (i / 2) + ((i % 2) != 0 ? "KEY" : "key"); } },
        { "scattered, with a long common start",
          [] (int i, int count) { return juce::String::repeatedString ("x", 40) + juce::String ((i * 7919) % count); } },
    };

    const auto folder = freshFolder();
    std::vector<juce::File> files;

    for (const auto& c : cases)
    {
        for (const int count : { n, 4 * n })
        {
            juce::MemoryOutputStream values;
            for (int i = 0; i < count; ++i)
                values << "<VALUE name=\"" << c.key (i, count) << "\" val=\"" << i << "\"/>\n";
            files.push_back (folder.getChildFile (juce::String (files.size()) + ".settings"));
            ASSERT_TRUE (writeBytes (files.back(), propertiesDocument (values.toString().toStdString())));
        }

        // The last key written is there with its value.
        UserFiles::SettingsFile settings (files.back(), -1);
        EXPECT_EQ (settings.getValue (c.key (4 * n - 1, 4 * n)), juce::String (4 * n - 1)) << c.what;
    }

    std::vector<CountedInstructions::Reading> readings;
    ASSERT_TRUE (CountedInstructions::count ("settings", files, readings));

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        EXPECT_EQ (readings[2 * i].read, n) << cases[i].what;
        EXPECT_EQ (readings[2 * i + 1].read, 4 * n) << cases[i].what;
        EXPECT_TRUE (CountedInstructions::perItemGrowsAtMost (readings[2 * i], readings[2 * i + 1], mostGrowthPerKey)) << cases[i].what;
    }

    folder.deleteRecursively();
}

TEST (SettingsFile, KeysWrittenToCollideReadAsFastAsAnyKeys)
{
    // The key index hashed with a function the same in every process and placed a key by
    // the hash's low bits: keys chosen so that those bits agree all fell into one run of
    // the table, and each key read walked the run of those before it (20,000 such keys
    // took 1,883 M instructions, 82.6 M for as many other keys). Keyed anew in each
    // process, the index places such keys as any others. Counted by callgrind in a
    // program of its own: a file of keys that collide under the hash the index used,
    // beside a file of as many keys of the same length that do not.
    constexpr int n = 8000;
    constexpr size_t lowBits = (size_t) 1 << 15;   // every table the index makes for n keys
    constexpr size_t runLength = 16;
    constexpr double mostRatio = 1.5;

    const auto keyFor = [] (std::uint64_t number) { return "Key" + std::to_string (number); };
    std::vector<std::string> crafted, plain;
    for (std::uint64_t number = 0; (int) crafted.size() < n; ++number)
    {
        auto key = keyFor (number);
        if ((std::hash<std::string_view>() (key) & (lowBits - 1)) < runLength)
            crafted.push_back (std::move (key));
    }
    // As many keys, of the same lengths, in the order the counter gives them.
    for (const auto& key : crafted)
    {
        auto other = key;
        other[0] = 'k';
        plain.push_back (std::move (other));
    }

    const auto folder = freshFolder();
    std::vector<juce::File> files;
    for (const auto* keys : { &plain, &crafted })
    {
        juce::MemoryOutputStream values;
        for (size_t i = 0; i < keys->size(); ++i)
            values << "<VALUE name=\"" << juce::String ((*keys)[i]) << "\" val=\"" << (int) i << "\"/>\n";
        files.push_back (folder.getChildFile (juce::String (files.size()) + ".settings"));
        ASSERT_TRUE (writeBytes (files.back(), propertiesDocument (values.toString().toStdString())));
    }

    std::vector<CountedInstructions::Reading> readings;
    ASSERT_TRUE (CountedInstructions::count ("settings", files, readings));
    ASSERT_EQ (readings.size(), 2u);
    EXPECT_EQ (readings[0].read, n);
    EXPECT_EQ (readings[1].read, n);
    EXPECT_LE ((double) readings[1].instructions, mostRatio * (double) readings[0].instructions)
        << "keys that collide: " << readings[1].instructions << " instructions, other keys: " << readings[0].instructions;

    // Each key is there with its value.
    UserFiles::SettingsFile settings (files[1], -1);
    EXPECT_EQ (settings.getValue (juce::String (crafted.back())), juce::String (n - 1));

    folder.deleteRecursively();
}
