// Every XML text the program reads goes through the reader of core/files, which must build
// exactly what the framework's parser builds (old files and states keep loading as they
// did) while its work grows with the text's length, never with its square. The framework's
// parser is the reference here: on the program's own documents, on documents cut and
// stirred with the characters that steer a parser, and on generated ones, the two trees
// must agree element for element and byte for byte. The framework's parser only sees texts
// the scan lets through: the others crash or hang it.

#include "core/files/UserFiles.h"
#include "core/files/XmlReader.h"
#include "miditools/scripts/QvoMidiJSProcessor.h"
#include "processor/PluginProcessor.h"
#include "resources/EmbeddedResources.h"
#include "support/AllocationCount.h"
#include "support/CountedInstructions.h"
#include "support/HangWatchdog.h"
#include "tests/core/StirredXml.h"
#include "tests/processor/ProcessorSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
/** A string's bytes as they are stored (a stream would take only as many as its
    characters read as need). */
void putRaw (juce::MemoryOutputStream& out, const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    const auto size = std::strlen (bytes);
    out << (int) size << ":";
    out.write (bytes, size);
}

/** Everything of a tree, the raw bytes of every name and value, in order. */
void dump (const juce::XmlElement& element, juce::MemoryOutputStream& out)
{
    out << "<";
    putRaw (out, element.getTagName());
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        out << " " << element.getAttributeName (i) << "=";
        putRaw (out, element.getAttributeValue (i));
    }
    out << ">";
    for (auto* child : element.getChildIterator())
        dump (*child, out);
    out << "</>";
}

std::string dumpOf (const juce::XmlElement* element)
{
    if (element == nullptr)
        return "(none)";
    juce::MemoryOutputStream out;
    dump (*element, out);
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}

bool refusedByTheScan (const juce::String& text)
{
    const auto scan = UserFiles::scanXml (text);
    return scan.documentType || scan.pastEnd || scan.endless || scan.depth > UserFiles::maxNesting;
}

/** Compares the two readers on one text; false when they differ. */
bool agree (const juce::String& text, juce::String& why)
{
    auto ours = UserFiles::parseXml (text);

    if (refusedByTheScan (text))
    {
        why = "refused by the scan, read anyway";
        return ours == nullptr;
    }

    auto theirs = juce::XmlDocument (text).getDocumentElement();
    const auto a = dumpOf (theirs.get()), b = dumpOf (ours.get());
    // Kept as the bytes they are: the framework's string would read on beyond bytes that
    // are no UTF-8, were it to decode them.
    const auto message = "framework " + a.substr (0, 300) + "\nreader    " + b.substr (0, 300);
    why = juce::String (juce::CharPointer_UTF8 (message.data()), juce::CharPointer_UTF8 (message.data() + message.size()));
    return a == b;
}

/** A random document of the kinds of content the parser treats differently. */
juce::String generatedDocument (juce::Random& random)
{
    static const char* const pieces[] = {
        "&amp;", "&lt;", "&GT;", "&quot;", "&apos;", "&#10;", "&#13;", "&#x41;", "&#0;", "&#x10FFFF;", "&#xD800;",
        "&#99999999999;", "&#x400000;", "&#x80000000;", "&#x200000;", "&#x110000;", "&#12a;", "&#x;", "&#x1234567890;", "&#;", "&#z;", "&nbsp;", "&<b/>;", "&<c x='1'>t</c>;",
        "&", ";", "\r\n", "\r", "\n", "\t", " ", "caf\xc3\xa9", "\xe2\x98\x83", "\xf0\x9f\x8e\xb9", "'", "\"", "<", ">",
        "<!-- c -->", "<?p?>", "<![CDATA[<x>&amp;]]>", "</", "/>", "=", "a", "Z_9.-:"
    };
    constexpr int numPieces = (int) (sizeof (pieces) / sizeof (pieces[0]));

    const auto piece = [&] { return juce::String (juce::CharPointer_UTF8 (pieces[random.nextInt (numPieces)])); };
    const auto run = [&] (int most)
    {
        juce::String s;
        for (int n = random.nextInt (most); --n >= 0;)
            s << piece();
        return s;
    };
    const auto name = [&] { return juce::String::charToString ((juce::juce_wchar) ('a' + random.nextInt (4))) + juce::String (random.nextInt (3)); };

    juce::String text = random.nextBool() ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" : "";
    juce::StringArray open;
    text << "<R";

    for (int steps = 1 + random.nextInt (30); --steps >= 0;)
    {
        switch (random.nextInt (6))
        {
            case 0:   // attributes, a name sometimes given twice
                for (int n = random.nextInt (4); --n >= 0;)
                {
                    const auto quote = random.nextBool() ? "\"" : "'";
                    text << " " << name() << "=" << quote << run (6) << quote;
                }
                text << (open.size() < 6 && random.nextBool() ? ">" : "/>");
                if (text.endsWith (">") && ! text.endsWith ("/>"))
                    open.add ("x");
                break;
            case 1:
                text << run (8);
                break;
            case 2:
                text << "<" << name();
                break;
            case 3:
                if (! open.isEmpty())
                {
                    text << "</x>";
                    open.remove (open.size() - 1);
                }
                break;
            default:
                text << piece();
                break;
        }
    }

    return text;
}

/** The program's own documents: its embedded files and what it writes (a state, its bank
    and its settings), as a processor produces them. */
std::vector<std::pair<juce::String, juce::String>> programDocuments()
{
    std::vector<std::pair<juce::String, juce::String>> documents;

    const auto& table = EmbeddedResources::table();
    for (int i = 0; i < table.count; ++i)
    {
        const juce::String name (table.entries[i].name);
        if (name.endsWith ("_xml") || name.endsWith ("_svg"))
            documents.emplace_back (name, juce::String::fromUTF8 (table.entries[i].data, table.entries[i].size));
    }

    CleanSettingsFolder clean;
    {
        PluginProjectAudioProcessor p;
        auto& tab = p.scriptProcessor->getTab (0)->document;
        tab.insertText (0, juce::String::fromUTF8 ("  // caf\xc3\xa9 <a & \"b\"> 'c'\r\nZW6.fromCC(7).toCC(11);\n\t\n  "));

        juce::MemoryBlock state;
        p.getStateInformation (state);
        documents.emplace_back ("a host state", juce::String::fromUTF8 (static_cast<const char*> (state.getData()) + 8,
                                                                         (int) state.getSize() - 9));
    }

    for (const auto& entry : juce::RangedDirectoryIterator (CleanSettingsFolder::folder(), true, "*", juce::File::findFiles))
        documents.emplace_back (entry.getFile().getFileName(), UserFiles::readDecodedText (entry.getFile()));

    return documents;
}
} // namespace

TEST (XmlReader, BuildsWhatTheFrameworksParserBuildsFromTheProgramsOwnDocuments)
{
    int compared = 0;
    for (const auto& [name, text] : programDocuments())
    {
        if (! text.trimStart().startsWith ("<"))
            continue;
        juce::String why;
        EXPECT_TRUE (agree (text, why)) << name << "\n" << why;
        EXPECT_NE (UserFiles::parseXml (text), nullptr) << name;
        ++compared;
    }
    EXPECT_GE (compared, 8) << "the layouts, presets, bank, state and settings";
}

TEST (XmlReader, BuildsWhatTheFrameworksParserBuildsFromStirredAndGeneratedDocuments)
{
    // Documents of ours cut and stirred with the characters that steer the parser, and
    // documents put together from entities, references of every kind, comments,
    // instructions, sections, line ends and text beyond ASCII.
    const juce::String seeds[] = {
        juce::String::fromUTF8 ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<ZW6II>\r\n  <Program ID=\"0\" Name=\"Caf\xc3\xa9\" Description=\"\" Favorite=\"0\"\r\n"
                                "           ProgramChange=\"-1\" ProgramIndex=\"-1\">\r\n    <Parameter ID=\"sld_Volume\" Value=\"0.5\" ValueString=\"&lt;5 dB&gt;\"/>\r\n"
                                "  </Program>\r\n  <UnsavedScripts><Script Title=\"New Script\" Text=\"a&#10;b&#13;&#10;&amp;&quot;\"/></UnsavedScripts>\r\n</ZW6II>\r\n"),
        "<PROPERTIES><VALUE name=\"audioSetup\"><DEVICESETUP deviceType=\"ALSA\"/></VALUE><VALUE name=\"x\" val=\"&amp;&#65;&#x42;\"/></PROPERTIES>",
        "<Notifications><Entry ID=\"1\"><![CDATA[<b>]]>text<!-- c --><?p?></Entry> &unknown; &<e a='1'/>; tail</Notifications>",
    };

    juce::Random random (20240611);
    int compared = 0, parsed = 0;

    for (int round = 0; round < 20000; ++round)
    {
        const auto text = round % 2 == 0 ? stirredXml (seeds[round % 3], random) : generatedDocument (random);

        juce::String why;
        const bool same = agree (text, why);
        EXPECT_TRUE (same) << text << "\n" << why;
        if (! same)
            break;

        ++compared;
        if (UserFiles::parseXml (text) != nullptr)
            ++parsed;
    }

    EXPECT_GT (parsed, 3000) << "too few of the documents parse to compare trees";
    EXPECT_GT (compared - parsed, 3000) << "too few of the documents are refused to compare refusals";
}

TEST (XmlReader, ReferencesPastTheLastCharacterReadAsTheFrameworksParserReadsThem)
{
    // The parser stores a number past U+10FFFF as four bytes, which for some numbers read
    // as a zero: in an element's text such a character is left out (the text goes
    // through a stream that stops there), in an attribute's value the bytes stay. Other
    // such numbers keep their bytes in both.
    struct Case { const char* what; const char* text; const char* expected; };
    const Case cases[] = {
        { "U+400000 in text", "<R>a&#x400000;b</R>", "<R>ab</R>" },
        { "U+80000000 in text", "<R>&#x80000000;x</R>", "<R>x</R>" },
        { "U+200000 in text, whose bytes read as a character", "<R>&#2097152;</R>", "<R>\xf8\x80\x80\x80</R>" },
        { "U+110000 in text", "<R>&#x110000;</R>", "<R>\xf4\x90\x80\x80</R>" },
        { "U+400000 in a value", "<R v=\"a&#x400000;b\"/>", "<R v=a\xf0\x80\x80\x80" "b></R>" },
    };

    for (const auto& c : cases)
    {
        juce::String why;
        EXPECT_TRUE (agree (c.text, why)) << c.what << "\n" << why;

        // The tree's raw bytes.
        const auto root = UserFiles::parseXml (c.text);
        ASSERT_NE (root, nullptr) << c.what;
        std::string bytes ("<R");
        for (int i = 0; i < root->getNumAttributes(); ++i)
            bytes += std::string (" ") + root->getAttributeName (i).toRawUTF8() + "=" + root->getAttributeValue (i).toRawUTF8();
        bytes += ">";
        for (auto* child : root->getChildIterator())
            bytes += child->getText().toRawUTF8();
        bytes += "</R>";
        EXPECT_EQ (bytes, std::string (c.expected)) << c.what;
    }
}

TEST (XmlReader, TextsWhoseBytesAreNotPlainUtf8ReadAsTheirBytes)
{
    // A string can hold bytes that are no UTF-8 (the framework copies them on trust); read
    // as the parser reads characters, an overlong form would stand for a markup character
    // and a lead byte at the end would take the terminator with it. They read one
    // character per byte, as such bytes read from a file.
    struct Case { const char* what; const char* bytes; const char* value; };
    const Case cases[] = {
        { "an overlong quote", "<R v=\"a\xc0\xa2\"/>", "a\xc3\x80\xc2\xa2" },
        { "a lead byte of five", "<R v=\"\xf8\x88\x80\x80\x80\"/>", "\xc3\xb8\xc2\x88\xc2\x80\xc2\x80\xc2\x80" },
        { "plain UTF-8 stays", "<R v=\"caf\xc3\xa9\"/>", "caf\xc3\xa9" },
    };

    for (const auto& c : cases)
    {
        const juce::String text (juce::CharPointer_UTF8 (c.bytes), juce::CharPointer_UTF8 (c.bytes + std::strlen (c.bytes)));
        const auto root = UserFiles::parseXml (text);
        ASSERT_NE (root, nullptr) << c.what;
        EXPECT_EQ (root->getStringAttribute ("v"), juce::String (juce::CharPointer_UTF8 (c.value))) << c.what;
    }
}

TEST (XmlReader, ADocumentCostsInProportionToItsSize)
{
    // What grew with the square of a document's size in the framework's parser: a value
    // that holds many character references (every line end of a script is "&#10;") was
    // copied whole after each of them, and every "&" without a ";" after it sent the
    // parser (and the scan before it) over the whole rest of the text again. Each
    // document here is read with the bytes it asks of the heap counted, and under a
    // watchdog that ends the program when the reading hangs; and at a sixteenth and a
    // quarter of its size, with the instructions counted by callgrind in a program of
    // their own: about the same for each byte at both sizes, where the square would take
    // four times as many.
    const auto script = [] (int lines)
    {
        juce::MemoryOutputStream text;
        text << "<ZW6II><Program Name=\"x\"/><UnsavedScripts><Script Title=\"New Script\" Current=\"1\" Text=\"";
        for (int i = 0; i < lines; ++i)
            text << "ZW6.fromCC(" << (i % 128) << ").toCC(11); // &quot;line&quot; " << i << "&#10;";
        text << "\"/></UnsavedScripts></ZW6II>";
        return text.toString();
    };
    const auto repeated = [] (const char* before, const char* piece, int count, const char* after)
    {
        return juce::String (before) + juce::String::repeatedString (piece, count) + after;
    };

    // Each text in sixteenths of its size: whole at 16.
    struct Case { const char* what; std::function<juce::String (int sixteenths)> text; bool parses; };
    const Case cases[] = {
        { "a script of 4,000 lines", [&] (int q) { return script (250 * q); }, true },
        { "60,000 bare line ends", [&] (int q) { return repeated ("<R Text=\"", "&#10;", 3750 * q, "\"/>"); }, true },
        { "60,000 references of every kind", [&] (int q) { return repeated ("<R v='", "&amp;&lt;&#x263A;&apos;x", 750 * q, "'/>"); }, true },
        { "a text of 60,000 references", [&] (int q) { return repeated ("<R>", "a&amp;", 3750 * q, "</R>"); }, true },
        { "4 MB of \"&\" without a \";\" in a text", [&] (int q) { return repeated ("<R>", "&", (1 << 18) * q, "</R>"); }, false },
        { "100,000 elements", [&] (int q) { return repeated ("<R>", "<Parameter ID=\"a\" Value=\"0.5\"/>", 6250 * q, "</R>"); }, true },
    };

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zw6-xml-cost", {}, false);
    ASSERT_TRUE (folder.createDirectory());
    std::vector<juce::File> files;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        for (const int sixteenths : { 1, 4 })
        {
            files.push_back (folder.getChildFile (juce::String (files.size()) + ".xml"));
            ASSERT_TRUE (files.back().replaceWithText (c.text (sixteenths), false, false, nullptr));
        }

        const auto text = c.text (16);
        const auto size = (std::uint64_t) text.getNumBytesAsUTF8();
        const HangWatchdog watchdog (c.what);

        AllocationCount::Scope scope;
        const auto root = UserFiles::parseXml (text);
        const auto asked = scope.counts();

        EXPECT_EQ (root != nullptr, c.parses);
        EXPECT_LE (asked.bytes, 16 * size + (1u << 20)) << asked.bytes << " bytes asked for while reading " << size;
    }

    std::vector<CountedInstructions::Reading> readings;
    ASSERT_TRUE (CountedInstructions::count ("xml", files, readings));
    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_TRUE (CountedInstructions::perItemGrowsAtMost (readings[2 * i], readings[2 * i + 1], 1.4)) << cases[i].what;

    folder.deleteRecursively();
}

TEST (XmlReader, ADocumentOfMoreDifferentNamesThanAnyOfOursIsRefused)
{
    // Every name is interned in one process-wide pool whose every new entry moves those
    // behind it: a document of ever new names costs the square of their number there.
    const auto document = [] (int names)
    {
        juce::String text ("<R");
        for (int i = 1; i < names; ++i)
            text << " a" << i << "=\"\"";
        return text + "/>";
    };

    const auto within = UserFiles::parseXml (document (XmlReader::maxNames));
    ASSERT_NE (within, nullptr);
    EXPECT_EQ (within->getNumAttributes(), XmlReader::maxNames - 1);

    juce::String problem;
    EXPECT_EQ (UserFiles::parseXml (document (XmlReader::maxNames + 1), &problem), nullptr);
    EXPECT_EQ (problem, "has more than " + juce::String (XmlReader::maxNames) + " different names");
}
