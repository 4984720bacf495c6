/*
 * Exercises the text HTTP requests against a local LoopbackHttpServer: fetchUrlAsString on the
 * calling thread, ThreadedHttp, and AsyncHttpStringGet, whose replies reach a receiver on the
 * message thread. Each server reply sets a status, a body, a time over which the body is sent, and
 * optionally a rate in bytes per second. The server counts requests and completed replies, so a
 * test can tell that a request ended while the body was still coming. The last tests cover
 * parseDateToMillis, which turns a day, month and year into local midnight.
 */
#include "core/ControlTable.h"
#include "services/AsyncHttpStringGet.h"
#include "services/DateText.h"
#include "services/FetchUrlAsString.h"
#include "services/HttpBody.h"
#include "services/ThreadedHttp.h"
#include "tests/services/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>

namespace
{
/** Collects what an asynchronous request hands to its receiver. */
struct RequestRun
{
    // Every value the receiver gets, in arrival order, so a time-out followed by a real reply both
    // show.
    juce::StringArray results;
    // Declared after results, so it is destroyed first and its receiver never appends to a
    // destroyed array.
    std::unique_ptr<AsyncHttpStringGet> request;

    explicit RequestRun (const juce::String& url)
    {
        request = std::make_unique<AsyncHttpStringGet> (url, [this] (const juce::String& r) { results.add (r); });
    }
};

// repeated ("QUJD", 10000) gives 40000 characters, the 40 KB body of the trickle tests.
juce::String repeated (const char* piece, int times)
{
    juce::String s;
    for (int i = 0; i < times; ++i)
        s << piece;
    return s;
}
}

//==============================================================================
TEST (HttpTextRequest, FetchReturnsBodyOfStatus200AndMarkerOtherwise)
{
    // A 200 reply gives its body, even an empty one. Any other status, including 302, gives
    // "***ERROR***".
    struct Case { int status; const char* body; const char* expected; };
    const Case cases[] = {
        { 200, "<Files count=\"2\"/>", "<Files count=\"2\"/>" },
        { 200, "", "" },
        { 404, "missing", "***ERROR***" },
        { 500, "broken", "***ERROR***" },
        { 302, "", "***ERROR***" },
    };

    for (const auto& c : cases)
    {
        LoopbackHttpServer server ({ c.status, c.body, 0 });
        ASSERT_TRUE (server.isListening());
        EXPECT_EQ (fetchUrlAsString (server.baseUrl() + "/cloud.asp?a=1"), juce::String (c.expected)) << c.status;
        // One request per fetch, so a failing status is not retried.
        EXPECT_EQ (server.requestCount(), 1);
        EXPECT_TRUE (server.lastRequestLine().startsWith ("GET /cloud.asp?a=1 ")) << server.lastRequestLine();
    }
}

TEST (HttpTextRequest, FetchWithoutServerOrWithBadAddressGivesMarker)
{
    // A closed port, an empty address and text that is not an address all give the marker.
    EXPECT_EQ (fetchUrlAsString ("http://127.0.0.1:" + juce::String (LoopbackHttpServer::closedPort()) + "/x"),
               juce::String (errorMarker));
    EXPECT_EQ (fetchUrlAsString (""), juce::String (errorMarker));
    EXPECT_EQ (fetchUrlAsString ("not an address"), juce::String (errorMarker));
}

TEST (HttpTextRequest, ATricklingServerIsEndedByTheDeadline)
{
    // 1000 bytes a second stays well above the network library's stall limit (100 bytes
    // a second): 40 KB would take forty seconds, a larger body as long as the server likes.
    const LoopbackHttpServer::Reply trickle { 200, repeated ("QUJD", 10000), 0, 1000 };

    // Both ways of sending get a 1000 millisecond deadline, far shorter than the forty-second
    // reply.
    struct Case
    {
        const char* name;
        std::function<juce::String (const juce::String& url)> request;
    };
    const Case cases[] = {
        { "GET on the calling thread", [] (const juce::String& url) { return fetchUrlAsString (url, 1000); } },
        { "upload on its own thread", [] (const juce::String& url)
          {
              juce::String reply;
              bool done = false;
              ThreadedHttp upload (url, [&] (const juce::String& r) { reply = r; done = true; }, "a=save", 1000);
              // If nothing arrives within 15 seconds, "(no reply)" makes the comparison fail with
              // a readable value.
              LoopbackHttpServer::pumpUntil ([&] { return done; }, 15000);
              return done ? reply : juce::String ("(no reply)");
          } },
    };

    for (const auto& c : cases)
    {
        LoopbackHttpServer server (trickle);
        ASSERT_TRUE (server.isListening());
        EXPECT_EQ (c.request (server.baseUrl() + "/cloud.asp"), juce::String (errorMarker)) << c.name;
        EXPECT_EQ (server.requestCount(), 1) << c.name;
        EXPECT_EQ (server.completedReplies(), 0) << c.name << ": the request ended while the server still sent";
    }
}

TEST (HttpTextRequest, AFetchEndsWhenItsThreadIsAskedToStop)
{
    LoopbackHttpServer server ({ 200, repeated ("QUJD", 10000), 0, 1000 });
    ASSERT_TRUE (server.isListening());

    struct Fetcher : juce::Thread
    {
        explicit Fetcher (juce::String u) : juce::Thread ("Fetcher"), url (std::move (u)) {}
        // The 60 second deadline is far beyond the test's wait, so only the exit request can end
        // this fetch early.
        void run() override { reply = fetchUrlAsString (url, 60000); }
        juce::String url, reply;
    } fetcher (server.baseUrl() + "/cloud.asp");

    fetcher.startThread();
    // Waiting for the server to have the request makes the stop land during the transfer.
    ASSERT_TRUE (LoopbackHttpServer::pumpUntil ([&] { return server.requestCount() == 1; }));
    fetcher.signalThreadShouldExit();
    EXPECT_TRUE (fetcher.waitForThreadToExit (10000)) << "far before the deadline or the end of the reply";
    // A stopped fetch gives the marker, not the part of the body it had read.
    EXPECT_EQ (fetcher.reply, juce::String (errorMarker));
    EXPECT_EQ (server.completedReplies(), 0);
}

TEST (HttpTextRequest, FetchRefusesBodyBeyondLimit)
{
    // One byte over the limit is refused as a whole, never cut short.
    const auto body = juce::String::repeatedString ("a", HttpBody::maxBodyBytes + 1);
    LoopbackHttpServer server ({ 200, body, 0 });
    EXPECT_EQ (fetchUrlAsString (server.baseUrl() + "/big"), juce::String (errorMarker));

    juce::MemoryInputStream exact ("abcdef", 6, false);
    juce::String text;
    // With a limit of 6, exactly 6 bytes are accepted.
    EXPECT_TRUE (HttpBody::readAll (exact, text, 6));
    EXPECT_EQ (text, "abcdef");

    juce::MemoryInputStream over ("abcdefg", 7, false);
    // Seven bytes fail, and text, which held "abcdef", is left empty.
    EXPECT_FALSE (HttpBody::readAll (over, text, 6));
    EXPECT_TRUE (text.isEmpty());
}

//==============================================================================
TEST (HttpTextRequest, AsyncGetDeliversBodyOrStatusOnMessageThread)
{
    struct Case { int status; const char* body; const char* expected; };
    // 200 delivers the body, and another status delivers "Error " and its number, so 404 gives
    // "Error 404".
    const Case cases[] = {
        { 200, "<Notifications/>", "<Notifications/>" },
        { 404, "no", "Error 404" },
        { 503, "busy", "Error 503" },
    };

    for (const auto& c : cases)
    {
        LoopbackHttpServer server ({ c.status, c.body, 0 });
        RequestRun run (server.baseUrl() + "/check_notifications.asp");

        ASSERT_TRUE (LoopbackHttpServer::pumpUntil ([&] { return run.results.size() > 0; }));
        EXPECT_EQ (run.results[0], juce::String (c.expected));

        // The timer stopped with the reply: no time-out follows it.
        LoopbackHttpServer::pumpUntil ([] { return false; }, 2500);
        // Pumping 2.5 seconds more must bring no second result.
        EXPECT_EQ (run.results.size(), 1) << run.results.joinIntoString ("|");
        EXPECT_TRUE (server.lastRequestLine().startsWith ("GET /check_notifications.asp "));
    }
}

TEST (HttpTextRequest, AsyncGetWithoutUsableAddressReportsOnlyTimeout)
{
    LoopbackHttpServer server ({ 200, "never", 0 });
    const auto hostAndPath = server.baseUrl().fromFirstOccurrenceOf ("http://", false, false) + "/n";

    // An empty address, an uppercase scheme, a missing scheme and a closed port each end in "Error
    // TIMEOUT" alone.
    for (auto url : { juce::String(), "HTTP://" + hostAndPath, hostAndPath,
                      "http://127.0.0.1:" + juce::String (LoopbackHttpServer::closedPort()) + "/n" })
    {
        RequestRun run (url);
        ASSERT_TRUE (LoopbackHttpServer::pumpUntil ([&] { return run.results.size() > 0; })) << url;
        EXPECT_EQ (run.results[0], "Error TIMEOUT") << url;
        // ticks counts timer firings, and at least two pass before the time-out is reported.
        EXPECT_GE (run.request->ticks, 2);
        LoopbackHttpServer::pumpUntil ([] { return false; }, 300);
        EXPECT_EQ (run.results.size(), 1) << url;
    }

    // Neither the capitalised scheme nor the missing one ever reached the server.
    EXPECT_EQ (server.requestCount(), 0);
}

TEST (HttpTextRequest, AsyncGetSlowReplyArrivesAfterTimeout)
{
    // The headers come at once and the body over four seconds: the time-out is reported
    // first, then the real reply.
    const auto body = "<Notifications>" + repeated ("<Entry ID=\"1\">slow reply</Entry>", 60) + "</Notifications>";
    LoopbackHttpServer server ({ 200, body, 4000 });
    RequestRun run (server.baseUrl() + "/check_notifications.asp");

    // The 15 second limit leaves room for the four-second body after the time-out.
    ASSERT_TRUE (LoopbackHttpServer::pumpUntil ([&] { return run.results.size() >= 2; }, 15000))
        << run.results.joinIntoString ("|");
    EXPECT_EQ (run.results[0], "Error TIMEOUT");
    EXPECT_EQ (run.results[1], body);
}

TEST (HttpTextRequest, DestroyingRunningRequestStopsItsThread)
{
    const auto body = repeated ("0123456789", 400);
    // 4000 characters sent over eight seconds keep the thread busy when the block ends.
    LoopbackHttpServer server ({ 200, body, 8000 });

    juce::StringArray results;
    {
        AsyncHttpStringGet request (server.baseUrl() + "/slow", [&] (const juce::String& r) { results.add (r); });
        LoopbackHttpServer::pumpUntil ([&] { return server.requestCount() > 0; });
        EXPECT_TRUE (request.isThreadRunning());
    }

    // Nothing reaches a receiver whose request is gone.
    LoopbackHttpServer::pumpUntil ([] { return false; }, 200);
    EXPECT_TRUE (results.isEmpty());
}

//==============================================================================
TEST (DateText, DayMonthYearGiveLocalMidnight)
{
    struct Case { const char* text; int day, month, year; };
    // The cases include a leap day, a leading zero, and spaces before numbers, all read by "%d".
    const Case cases[] = {
        { "25/12/2023", 25, 12, 2023 },
        { "1/1/1970", 1, 1, 1970 },
        { "29/2/2024", 29, 2, 2024 },
        { "31/03/2024", 31, 3, 2024 },
        { " 7/ 7/2031", 7, 7, 2031 },
    };

    for (const auto& c : cases)
    {
        // The expected value is built independently. 25/12/2023 becomes tm_mday 25, tm_mon 11,
        // tm_year 123, and tm_isdst -1 lets mktime decide on daylight time. The seconds are then
        // scaled to milliseconds.
        std::tm local {};
        local.tm_mday = c.day;
        local.tm_mon = c.month - 1;
        local.tm_year = c.year - 1900;
        local.tm_isdst = -1;
        const auto expected = (juce::int64) std::mktime (&local) * 1000;

        EXPECT_EQ (parseDateToMillis (c.text, "%d/%d/%d"), expected) << c.text;

        const juce::Time back (parseDateToMillis (c.text, "%d/%d/%d"));
        EXPECT_EQ (back.getDayOfMonth(), c.day) << c.text;
        EXPECT_EQ (back.getMonth() + 1, c.month) << c.text;
        EXPECT_EQ (back.getYear(), c.year) << c.text;
        EXPECT_EQ (back.getHours(), 0) << c.text;
        EXPECT_EQ (back.getMinutes(), 0) << c.text;
    }
}

TEST (DateText, TextsAndFormatsThatHoldNoDateGiveZero)
{
    // Zero results for a missing year, letters, day 32, day 0, month 13, 31 February of a non-leap
    // year, and a five-digit year.
    const char* texts[] = { "", "25/12", "abc", "32/1/2020", "0/5/2020", "10/13/2020", "31/2/2023", "1/1/99999" };
    for (auto* t : texts)
        EXPECT_EQ (parseDateToMillis (t, "%d/%d/%d"), 0) << t;

    // Formats other than three integer conversions never reach the scanner.
    const char* formats[] = { "%s/%d/%d", "%d/%d", "%d/%d/%d/%d", "%d/%d/%n", "%d-%d-%x" };
    for (auto* f : formats)
        EXPECT_EQ (parseDateToMillis ("25/12/2023", f), 0) << f;

    // Separators come from the format, so dashes read the same date as slashes.
    EXPECT_NE (parseDateToMillis ("25-12-2023", "%d-%d-%d"), 0);
    EXPECT_EQ (parseDateToMillis ("25-12-2023", "%d-%d-%d"), parseDateToMillis ("25/12/2023", "%d/%d/%d"));
    // A literal %% in the format matches the plain "100%" before the numbers.
    EXPECT_NE (parseDateToMillis ("100%25/12/2023", "100%%%d/%d/%d"), 0);
}
