/*
 * Drives QvoNotificationSystem in two ways. makeSystem points the system's own request at a closed
 * port, so a test hands in replies through handleResponse. The server tests instead let a
 * LoopbackHttpServer answer and pump the message loop until a callback fires. Every test works in
 * a fresh settings folder whose read-ID file filters later replies. The popup list, which refresh
 * makes, is checked for its items, IDs, titles and width, and the bell is checked for its red
 * badge at rest and while swinging. A last test measures UserFiles::xmlNestingDepth on plain and
 * hostile texts.
 */
#include "services/QvoNotificationSystem.h"
#include "core/files/UserFiles.h"
#include "tests/services/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** A settings folder of its own for each test, inside the test program's home. */
struct NotificationFolder
{
    // The folder is cleared on entry and on exit, so every test starts with no read-ID file, even
    // after an earlier run stopped halfway.
    NotificationFolder() { folder.deleteRecursively(); }
    ~NotificationFolder() { folder.deleteRecursively(); }

    // The tests expect the read IDs as comma-separated text in the order they were marked, with a
    // repeated ID kept.
    juce::File readIds() const { return folder.getChildFile ("notifications.bin"); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                            .getChildFile ("notification-tests");
};

/** A system whose own request goes to a port nobody listens on, so that only the replies
    a test hands in count. */
std::unique_ptr<QvoNotificationSystem> makeSystem (const NotificationFolder& f)
{
    // The port was bound and then closed, so the request that the constructor starts finds no
    // server. Clearing openLink means no link is followed unless a test sets its own.
    auto system = std::make_unique<QvoNotificationSystem> (
        f.folder.getFullPathName(), "http://127.0.0.1:" + juce::String (LoopbackHttpServer::closedPort()));
    system->openLink = nullptr;
    return system;
}

// Empty product and system attributes make an entry that the tests expect every build to keep.
juce::String entry (int id, const char* product, const char* os, const char* text, const char* link = "https://zw6.invalid/n")
{
    return juce::String ("<Entry ID=\"") + juce::String (id) + "\" Product_Code=\"" + product + "\" OS_Name=\"" + os
           + "\" Date_Time_Created=\"2026-01-02\" Link=\"" + link + "\">" + text + "</Entry>";
}

juce::String reply (const juce::String& entries)
{
    return "<?xml version=\"1.0\"?>\n<Notifications>" + entries + "</Notifications>";
}

// Returns whatever the system hands its callback, or an empty string when the callback is not
// called.
juce::String handle (QvoNotificationSystem& s, const juce::String& text)
{
    juce::String outcome;
    s.handleResponse (text, [&] (const juce::String& r) { outcome = r; });
    return outcome;
}

std::vector<int> unreadIds (const QvoNotificationSystem& s)
{
    std::vector<int> ids;
    for (auto& e : s.unread)
        ids.push_back (e.id);
    return ids;
}
}

//==============================================================================
TEST (Notifications, EntriesFilteredByProductAndSystem)
{
    NotificationFolder f;
    auto s = makeSystem (f);

    // The expected IDs fit a build with the product and system of entry 1. Entries 3 and 4 name
    // another system or product, 5 and 6 differ only in case and are still dropped, and 7 lists
    // Linux among several systems. The Other element is ignored, and the Entry without an ID is
    // kept with ID 0.
    const auto text = reply (entry (1, "ZW62", "Linux", "for us")
                             + entry (2, "", "", "for everyone")
                             + entry (3, "ZW62", "Windows 10", "another system only")
                             + entry (4, "ZW61", "Linux", "another product")
                             + entry (5, "zw62", "", "product code differs in case")
                             + entry (6, "", "linux", "system name differs in case")
                             + entry (7, "", "Windows, Linux, macOS", "several systems")
                             + "<Other ID=\"8\">not an entry</Other>"
                             + "<Entry Product_Code=\"ZW62\">no ID</Entry>");

    EXPECT_EQ (handle (*s, text), "OK");
    EXPECT_EQ (unreadIds (*s), (std::vector<int> { 1, 2, 7, 0 }));

    const auto& first = s->unread.getReference (0);
    EXPECT_EQ (first.text, "for us");
    EXPECT_EQ (first.date, "2026-01-02");
    EXPECT_EQ (first.link, "https://zw6.invalid/n");
}

TEST (Notifications, RepliesThatAreNoListChangeNothing)
{
    NotificationFolder f;
    auto s = makeSystem (f);
    // One entry is kept first, so each refused reply below can be seen to leave it in place.
    ASSERT_EQ (handle (*s, reply (entry (1, "", "", "kept"))), "OK");

    juce::String deep;
    for (int i = 0; i < 200; ++i)
        deep << "<a>";

    struct Case { juce::String text; const char* outcome; };
    const Case cases[] = {
        { "Error 404", "Error 404" },
        { "Error TIMEOUT", "Error TIMEOUT" },
        { "not xml at all", "KO" },
        { "<Other><Entry ID=\"2\"/></Other>", "KO" },
        { "", "KO" },
        { "<Notifications>" + deep, "KO" },
        { "<Notifications>" + juce::String::repeatedString (" ", QvoNotificationSystem::maxReplyBytes) + "</Notifications>", "KO" },
    };

    // Replies that start with Error are handed back as they are; every other case below gives KO,
    // and none of them touches the list.
    for (const auto& c : cases)
    {
        // Only the first 40 characters go into a failure message, since some texts run to
        // maxReplyBytes.
        EXPECT_EQ (handle (*s, c.text), juce::String (c.outcome)) << c.text.substring (0, 40);
        EXPECT_EQ (unreadIds (*s), (std::vector<int> { 1 }));
    }

    // "error" in lower case is no error text: it is parsed, and it is no list.
    EXPECT_EQ (handle (*s, "error 500"), "KO");

    // A good reply replaces the list.
    EXPECT_EQ (handle (*s, reply ({})), "OK");
    EXPECT_TRUE (s->unread.isEmpty());
}

TEST (Notifications, ReadIdsAreWrittenAndFilterLaterReplies)
{
    NotificationFolder f;
    auto s = makeSystem (f);
    // markRead has to create the folder itself.
    ASSERT_FALSE (f.folder.exists());

    s->markRead (7);
    EXPECT_EQ (f.readIds().loadFileAsString(), "7");
    s->markRead (9);
    EXPECT_EQ (f.readIds().loadFileAsString(), "7,9");

    EXPECT_EQ (handle (*s, reply (entry (7, "", "", "a") + entry (8, "", "", "b") + entry (9, "", "", "c"))), "OK");
    EXPECT_EQ (unreadIds (*s), (std::vector<int> { 8 }));

    // An empty file counts as nothing read.
    f.readIds().replaceWithText ({});
    EXPECT_EQ (handle (*s, reply (entry (7, "", "", "a") + entry (8, "", "", "b"))), "OK");
    EXPECT_EQ (unreadIds (*s), (std::vector<int> { 7, 8 }));
    // The write starts from the emptied file, not from the 7 and 9 marked before.
    s->markRead (12);
    EXPECT_EQ (f.readIds().loadFileAsString(), "12");
}

TEST (Notifications, OpeningItemsLaunchesWebLinksMarksReadAndShrinksList)
{
    NotificationFolder f;
    auto s = makeSystem (f);

    juce::StringArray opened;
    s->openLink = [&] (const juce::String& link) { opened.add (link); };

    // Two entries share ID 5 with different links, and ID 8 links to a local file.
    ASSERT_EQ (handle (*s, reply (entry (5, "", "", "first five", "https://zw6.invalid/a")
                                  + entry (5, "", "", "second five", "https://zw6.invalid/b")
                                  + entry (8, "", "", "eight", "file:///etc/passwd"))), "OK");
    s->refresh();

    auto& popup = *s->popup;
    // The ASSERTs return only from this lambda when an item or its handler is missing; the test
    // carries on.
    const auto click = [&popup] (int position)
    {
        auto* item = popup.getItem (position);
        ASSERT_NE (item, nullptr);
        ASSERT_TRUE (item->onItemClicked != nullptr);
        item->onItemClicked (item->itemId);
    };

    EXPECT_EQ (popup.getNumItems(), 3);
    EXPECT_EQ (popup.getTitle(), "There are unread notifications");
    EXPECT_EQ (popup.getItemText (1), "second five");
    EXPECT_EQ (popup.getItem (1)->itemId, 5) << "items carry the notifications' IDs";
    EXPECT_EQ (popup.getItem (2)->itemId, 8);
    // The list is as wide as its widest text in a 24-point font, rounded up; here that text is
    // "second five".
    EXPECT_EQ (s->listWidth, (int) std::ceil (juce::Font (24.0f).getStringWidthFloat ("second five")));

    // Choosing the second entry of a twice-listed ID opens the first one of that ID.
    click (1);
    EXPECT_EQ (opened, juce::StringArray ("https://zw6.invalid/a"));
    EXPECT_EQ (f.readIds().loadFileAsString(), "5");
    // The entry removed is also the first one of ID 5, which is why "second five" moves to item 0.
    EXPECT_EQ (unreadIds (*s), (std::vector<int> { 5, 8 }));
    EXPECT_EQ (popup.getItemText (0), "second five");

    // A link to a local file is not handed to the browser; the entry is read all the same.
    click (1);
    EXPECT_EQ (opened.size(), 1);
    EXPECT_EQ (f.readIds().loadFileAsString(), "5,8");

    click (0);
    EXPECT_EQ (opened.size(), 2);
    // The ID of the remaining five is written again, so the file holds 5 twice.
    EXPECT_EQ (f.readIds().loadFileAsString(), "5,8,5");
    EXPECT_TRUE (s->unread.isEmpty());

    // The last one gone: only the line that chooses nothing is left, with ID 0.
    ASSERT_EQ (popup.getNumItems(), 1);
    EXPECT_EQ (popup.getItemText (0), "No new notifications.");
    EXPECT_EQ (popup.getItem (0)->itemId, 0);
    EXPECT_EQ (popup.getTitle(), "There aren't any new notifications");
    EXPECT_EQ (s->listWidth, (int) std::ceil (juce::Font (24.0f).getStringWidthFloat ("No new notifications.")));
    click (0);
    EXPECT_EQ (opened.size(), 2);

    // openItem with no argument marks nothing read.
    s->openItem();
    EXPECT_EQ (f.readIds().loadFileAsString(), "5,8,5");
}

TEST (Notifications, ReplyFromServerReportsUnreadCount)
{
    NotificationFolder f;
    LoopbackHttpServer server ({ 200, reply (entry (3, "ZW62", "Linux", "new version") + entry (4, "", "", "tip")
                                             + entry (5, "ZW62", "Windows", "not here")), 0 });

    // The trailing slash of the host is not doubled when the endpoint path is added.
    QvoNotificationSystem s (f.folder.getFullPathName(), server.baseUrl() + "/");
    EXPECT_EQ (s.url, server.baseUrl() + "/check_notifications.asp");

    juce::Array<int> counts;
    // The handler is set after the request has started. The test relies on the reply being
    // delivered through the message loop, which pumpUntil runs.
    s.onUnread = [&] (int n) { counts.add (n); };

    ASSERT_TRUE (LoopbackHttpServer::pumpUntil ([&] { return ! counts.isEmpty(); }));
    // The handler is called once, with 2: entries 3 and 4 apply, and 5 names Windows.
    EXPECT_EQ (counts, juce::Array<int> (2));
    // The list is a component, which needs the display: it is made when the editor shows
    // the bell, never for an instance that no one shows.
    EXPECT_EQ (s.popup, nullptr);
    s.refresh();
    ASSERT_NE (s.popup, nullptr);
    EXPECT_EQ (s.popup->getNumItems(), 2);
    EXPECT_TRUE (server.lastRequestLine().startsWith ("GET /check_notifications.asp ")) << server.lastRequestLine();

    // The time-out that follows later changes nothing.
    LoopbackHttpServer::pumpUntil ([] { return false; }, 2300);
    EXPECT_EQ (counts.size(), 1);
    EXPECT_EQ (s.unread.size(), 2);
}

TEST (Notifications, NothingUnreadOrFailedRequestStaysSilent)
{
    NotificationFolder f;
    f.folder.createDirectory();
    // IDs 3 and 4 count as read before any case runs, so the first case has nothing unread.
    f.readIds().replaceWithText ("3,4");

    struct Case { int status; juce::String body; };
    const Case cases[] = {
        { 200, reply (entry (3, "", "", "read") + entry (4, "", "", "read too")) },
        { 200, reply ({}) },
        { 404, reply (entry (9, "", "", "behind an error")) },
        { 200, "<html>maintenance</html>" },
    };

    for (const auto& c : cases)
    {
        LoopbackHttpServer server ({ c.status, c.body, 0 });
        QvoNotificationSystem s (f.folder.getFullPathName(), server.baseUrl());
        int calls = 0;
        s.onUnread = [&] (int) { ++calls; };

        ASSERT_TRUE (LoopbackHttpServer::pumpUntil ([&] { return server.requestCount() > 0; }));
        // After the request arrives, 300 ms more give the reply time to be handled before the
        // count is checked.
        LoopbackHttpServer::pumpUntil ([] { return false; }, 300);
        EXPECT_EQ (calls, 0) << c.body;
        // Nothing to show: the list is not even made (it would bring up the desktop).
        EXPECT_EQ (s.popup, nullptr) << "refresh ran for " << c.body;
    }
}

TEST (Notifications, NothingAsksTheNetworkUntilAServiceHostIsSet)
{
    NotificationFolder f;

    // The installed default and every other address that leads nowhere: no request, so no
    // name is looked up and the network library is not even loaded for it.
    for (const char* host : { "", "https://zw6.invalid", " https://zw6.invalid/ ", "http://news.zw6.invalid", "https://invalid",
                              "ftp://example.test", "example.test" })
    {
        QvoNotificationSystem s (f.folder.getFullPathName(), host);
        EXPECT_EQ (s.request, nullptr) << host;
    }

    // A host the musician set is asked, as the organ starts.
    LoopbackHttpServer server ({ 200, reply (entry (3, "", "", "news")), 0 });
    QvoNotificationSystem s (f.folder.getFullPathName(), server.baseUrl());
    // A reachable host gets its request from the constructor itself.
    EXPECT_NE (s.request, nullptr);
    int unread = 0;
    s.onUnread = [&] (int n) { unread = n; };
    ASSERT_TRUE (LoopbackHttpServer::pumpUntil ([&] { return unread > 0; }));
    EXPECT_EQ (unread, 1);
}

TEST (Notifications, EndpointOnServiceHost)
{
    EXPECT_EQ (QvoNotificationSystem::endpointFor ({}), "https://zw6.invalid/check_notifications.asp");
    // Surrounding spaces and a run of trailing slashes are dropped before the path is added; an
    // empty host gives the default service host.
    EXPECT_EQ (QvoNotificationSystem::endpointFor (" https://example.test// "), "https://example.test/check_notifications.asp");
}

TEST (Notifications, BellShowsBadgeOnlyWhenRestingWithUnread)
{
    NotificationFolder f;
    auto s = makeSystem (f);
    s->setSize (32, 32);

    // Counts strongly red, opaque pixels as the badge. Each snapshot paints a frame and so moves
    // the swing on as well.
    const auto redPixels = [&]
    {
        const auto image = s->createComponentSnapshot (s->getLocalBounds(), true, 1.0f);
        int red = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                red += (c.getRed() > 200 && c.getGreen() < 60 && c.getAlpha() > 200) ? 1 : 0;
            }
        return red;
    };

    EXPECT_EQ (redPixels(), 0);

    ASSERT_EQ (handle (*s, reply (entry (1, "", "", "one") + entry (2, "", "", "two"))), "OK");
    EXPECT_GT (redPixels(), 20);

    // While the bell swings there is no badge, and every frame brings the swing closer
    // to its end.
    s->swingPhase = 47.5f;
    s->swingSpeed = 1.0f;
    EXPECT_EQ (redPixels(), 0);
    // One frame lowered the phase by the speed, from 47.5 to 46.5, and the speed by one percent,
    // from 1.0 to 0.99.
    EXPECT_FLOAT_EQ (s->swingPhase, 46.5f);
    EXPECT_FLOAT_EQ (s->swingSpeed, 0.99f);

    // The loop is capped at 150 frames, so a swing that never settles fails the check below
    // instead of looping on.
    for (int frame = 0; frame < 150 && s->swingSpeed > 0.01f; ++frame)
        redPixels();
    EXPECT_LE (s->swingSpeed, 0.01f);
    EXPECT_GT (redPixels(), 20);
}

//==============================================================================
TEST (XmlNesting, DepthOfTypicalAndHostileTexts)
{
    struct Case { const char* text; int depth; };
    // Depth is the deepest count of open elements. Self-closing tags, the declaration, comments,
    // CDATA and DOCTYPE add nothing, and a > or /> inside quotes does not end a tag. Unclosed tags
    // still count, but a tag cut off before its > does not.
    const Case cases[] = {
        { "", 0 },
        { "plain", 0 },
        { "<a/>", 0 },
        { "<a></a>", 1 },
        { "<a><b><c/></b><b/></a>", 2 },
        { "<?xml version=\"1.0\"?><!-- <x><y><z> --><a><![CDATA[<b><c>]]></a>", 1 },
        { "<a x=\"/>\"><b y='>'><c></c></b></a>", 3 },
        { "<!DOCTYPE a><a><b>", 2 },
        { "<a><b", 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (UserFiles::xmlNestingDepth (c.text), c.depth) << c.text;
}
