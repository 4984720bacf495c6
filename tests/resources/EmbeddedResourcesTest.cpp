/*
 * Tests the embedded-resource table: how a file name becomes a resource name, how a lookup by that
 * name returns the bytes and their size, and that unknown or null names give nullptr with the size
 * set to 0. Most lookups run against the small fixture table in TestResources. The last test walks
 * the program's own table and checks each entry's lookup, size, trailing zero byte and stored
 * hash.
 */
#include "resources/EmbeddedResources.h"
#include "TestResources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Returns the resource name as a std::string, built in a fixed 256-byte buffer passed with its
// size; every name used here is far shorter.
std::string nameFor (const char* fileName)
{
    char out[256];
    EmbeddedResources::resourceNameFor (fileName, out, (int) sizeof (out));
    return out;
}

std::string text (const char* data, int size) { return std::string (data, (size_t) size); }
}

TEST (EmbeddedResources, NamingRule)
{
    // These expected names show the rule: hyphens are dropped and every dot becomes an underscore,
    // so "test-data.v2.txt" gives "testdata_v2_txt", not only its last dot.
    const std::pair<const char*, const char*> cases[] = {
        { "ZW6II.xml", "ZW6II_xml" },
        { "ZW6-II.xml", "ZW6II_xml" },
        { "icon_MidiMonitor_w128.png", "icon_MidiMonitor_w128_png" },
        { "ROT_Presets.xml", "ROT_Presets_xml" },
        { "test-data.v2.txt", "testdata_v2_txt" },
        { "", "" },
    };
    for (auto& [file, name] : cases)
        EXPECT_EQ (nameFor (file), name) << file;
}

TEST (EmbeddedResources, LookupByResourceName)
{
    int size = -1;
    auto* data = EmbeddedResources::lookupIn (TestResources::table, "testdata_v2_txt", size);
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (text (data, size), "plain text fixture\n");
    EXPECT_EQ (data[size], 0) << "one zero byte follows every resource";

    data = EmbeddedResources::lookupIn (TestResources::table, "SomeFile_xml", size);
    ASSERT_NE (data, nullptr);
    EXPECT_EQ ((int) std::strlen (data), size);

    data = EmbeddedResources::lookupIn (TestResources::table, "bg_png", size);
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (size, 11) << "binary resources keep their zero bytes and their size";

    // The named constants carry the same bytes.
    EXPECT_EQ (TestResources::testdata_v2_txtSize, 19);
    EXPECT_EQ (text (TestResources::testdata_v2_txt, TestResources::testdata_v2_txtSize), "plain text fixture\n");
}

TEST (EmbeddedResources, UnknownNamesGiveNothing)
{
    const char* names[] = { "test-data.v2.txt", "testdata.v2.txt", "TESTDATA_V2_TXT", "", "nothing_here_png" };
    for (auto* name : names)
    {
        // The size starts nonzero so the check below shows that a failed lookup clears it.
        int size = 123;
        EXPECT_EQ (EmbeddedResources::lookupIn (TestResources::table, name, size), nullptr) << name;
        EXPECT_EQ (size, 0) << name;
    }

    int size = 123;
    EXPECT_EQ (EmbeddedResources::lookupIn (TestResources::table, nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (EmbeddedResources, ANameThatSharesAHashIsNotConfused)
{
    // "bg" and "cH" hash alike: ('b' + 1) * 31 + ('g' - 31) == 'b' * 31 + 'g'.
    ASSERT_EQ (EmbeddedResources::hashOf ("bg_png"), EmbeddedResources::hashOf ("cH_png"));

    int size = 5;
    // "cH_png" has the same hash as "bg_png", which the table holds, so getting nullptr here shows
    // the lookup compares the names, not only the hashes.
    EXPECT_EQ (EmbeddedResources::lookupIn (TestResources::table, "cH_png", size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_NE (EmbeddedResources::lookupIn (TestResources::table, "bg_png", size), nullptr);
}

TEST (EmbeddedResources, EveryProgramResourceIsZeroTerminatedAndFindable)
{
    auto& table = EmbeddedResources::table();
    for (int i = 0; i < table.count; ++i)
    {
        auto& e = table.entries[i];
        // Entries without data are skipped; only entries with bytes are checked.
        if (e.data == nullptr)
            continue;
        int size = -1;
        EXPECT_EQ (EmbeddedResources::lookup (e.name, size), e.data) << e.name;
        EXPECT_EQ (size, e.size) << e.name;
        EXPECT_EQ (e.data[e.size], 0) << e.name;
        EXPECT_EQ (EmbeddedResources::hashOf (e.name), e.hash) << e.name;
    }
}
