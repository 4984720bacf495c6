// The preset exchange on the wire: request addresses, upload body and escaping, list replies,
// the device identifier, and the request thread, against a loopback server.

#include "core/ControlTable.h"
#include "services/CloudProtocol.h"
#include "services/CloudRequests.h"
#include "services/DeviceIdentifier.h"
#include "services/ThreadedHttp.h"
#include "services/WebLink.h"
#include "tests/services/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
// Every request target the server sees starts with this path, appended to the base address given
// to CloudRequests.
const juce::String path = "/Products/ZW6-2/cloud/cloud.asp";

/** A device identifier holding every Base64 character that escaping would change. */
const juce::String deviceId = "TGludXg+/aGVsbG8=";

// Wraps rows in an XML declaration and a FILELIST root, which is the shape of list reply that
// parseFileList reads.
juce::String fileList (const juce::String& files)
{
    return "<?xml version=\"1.0\"?>\n<FILELIST>" + files + "</FILELIST>";
}
}

TEST (CloudProtocol, EscapingKeepsLettersDigitsAndFewMarks)
{
    // Letters, digits and the marks _ - . ~ ( ) stay as they are. Every other byte becomes a
    // percent sign and two uppercase hex digits: é, bytes C3 A9, becomes %C3%A9. An empty value
    // stays empty.
    struct Case { const char* value; const char* escaped; };
    const Case cases[] = {
        { "A B", "A%20B" },
        { "Fine, thanks!", "Fine%2C%20thanks%21" },
        { "QUJD+/w==", "QUJD%2B%2Fw%3D%3D" },
        { "_-.~()", "_-.~()" },
        { "caf\xc3\xa9", "caf%C3%A9" },
        { "line\nbreak&a=b", "line%0Abreak%26a%3Db" },
        { "", "" },
    };

    for (auto& c : cases)
        EXPECT_EQ (CloudProtocol::escapeParameter (juce::String::fromUTF8 (c.value)), juce::String (c.escaped)) << c.value;

    // The same bytes as the framework's parameter escaping, on every byte value.
    juce::String all;
    // Steps by three from 1 to 0x7FF, leaving out the zero character, for 683 characters covering
    // ASCII and the two-byte UTF-8 range.
    for (int c = 1; c < 0x800; c += 3)
        all += juce::String::charToString ((juce::juce_wchar) c);
    // juce::URL::addEscapeChars in parameter mode, with round brackets allowed, is the reference
    // for the whole set.
    EXPECT_EQ (CloudProtocol::escapeParameter (all), juce::URL::addEscapeChars (all, true, true));
}

TEST (CloudProtocol, UploadBodyInItsOrderWithTheDeviceIdUnescaped)
{
    // Upload data is Base64 of the text's bytes. For "a" that is "YQ==", which escaping turns into
    // YQ%3D%3D in the body.
    const auto data = CloudProtocol::encodeFileData ("ab");   // "YWI=": one pad character
    const auto body = CloudProtocol::uploadBody (deviceId, "A B", CloudFileType::script, "My script.js",
                                                 "Drawbars, swell!", CloudProtocol::encodeFileData ("a"));

    EXPECT_EQ (data, "YWI=");
    // Fields keep the order a, did, unm, ftp, fnm, fnt, fdt. The device id is placed as given
    // while the other values are escaped, and ftp=5 is the number for CloudFileType::script.
    EXPECT_EQ (body, "a=save&did=" + deviceId + "&unm=A%20B&ftp=5&fnm=My%20script.js"
                     "&fnt=Drawbars%2C%20swell%21&fdt=YQ%3D%3D");
}

TEST (CloudProtocol, FileDataRoundTripsAsUtf8AndRefusesWhatIsNotText)
{
    // A two-byte and a three-byte UTF-8 character plus a newline check that multibyte text
    // survives the round trip.
    const auto text = juce::String::fromUTF8 ("// Caf\xc3\xa9 \xe2\x99\xab\nZW6.sendCC (1, 7, 100);");
    juce::String back;
    ASSERT_TRUE (CloudProtocol::decodeFileData (CloudProtocol::encodeFileData (text), back));
    EXPECT_EQ (back, text);

    // Empty input, the error marker, text outside the Base64 alphabet, and Base64 of bytes that
    // are not UTF-8 are all refused.
    for (auto bad : { "", "***ERROR***", "not base64 at all!", "/w==" /* one byte 0xFF: no UTF-8 */ })
        EXPECT_FALSE (CloudProtocol::decodeFileData (bad, back)) << bad;
    // back held the decoded text before these calls, so its being empty shows that a refused
    // decode clears the output.
    EXPECT_TRUE (back.isEmpty());
}

TEST (CloudProtocol, ListReplyRowsAndHostileReplies)
{
    // Only FILE elements become rows, in document order. The NOTE is skipped, and a FILE without
    // an ID is kept with id 0 and empty attributes.
    const auto rows = CloudProtocol::parseFileList (fileList (
        "<FILE ID=\"12\" FileName=\"Gospel 888\" FileNotes=\"full\" UserName=\"ann\" DeviceID=\"abc=\" Date=\"5/3/2024\"/>"
        "<NOTE ID=\"99\"/>"
        "<FILE FileName=\"no id\"/>"));

    ASSERT_EQ (rows.size(), 2);
    EXPECT_EQ (rows[0].id, 12);
    EXPECT_EQ (rows[0].fileName, "Gospel 888");
    EXPECT_EQ (rows[0].fileNotes, "full");
    EXPECT_EQ (rows[0].userName, "ann");
    EXPECT_EQ (rows[0].deviceId, "abc=");
    EXPECT_EQ (rows[0].date, "5/3/2024");
    EXPECT_EQ (rows[1].id, 0) << "a FILE without ID";
    EXPECT_TRUE (rows[1].userName.isEmpty());

    juce::String deep;
    // 30000 levels of "<a>" take 90000 bytes, so reserving 100000 avoids regrowth while building.
    deep.preallocateBytes (100000);
    for (int i = 0; i < 30000; ++i) deep << "<a>";

    juce::String many;
    many.preallocateBytes (300000);
    // Fifty rows past maxListRows show that a long list is cut at the cap rather than refused.
    for (int i = 0; i < CloudProtocol::maxListRows + 50; ++i) many << "<FILE ID=\"" << i << "\"/>";

    // Each of these must give no rows: the error marker, an empty reply, an HTML page, a FILELIST
    // cut off inside an element, FILE under another root, and 30000 unclosed nested elements.
    const juce::String hostile[] = {
        errorMarker, {}, "<html><body>Service unavailable</body></html>",
        "<FILELIST><FILE ID=\"1\"", "<OTHER><FILE ID=\"1\"/></OTHER>",
        "<FILELIST>" + deep,
    };

    for (auto& reply : hostile)
        EXPECT_TRUE (CloudProtocol::parseFileList (reply).isEmpty()) << reply.substring (0, 60);

    EXPECT_EQ (CloudProtocol::parseFileList (fileList (many)).size(), CloudProtocol::maxListRows);
}

TEST (CloudProtocol, ServiceCheckReplyAndDateRules)
{
    struct Case { juce::String reply; bool usable; };
    // Up to 32 characters pass and 33 fail, and the count is of characters: 32 copies of é are 64
    // bytes and still pass. A reply containing '>' is refused, as is the error marker.
    const Case cases[] = {
        { {}, true },
        { "ann", true },
        { juce::String::repeatedString ("x", 32), true },
        { juce::String::repeatedString ("x", 33), false },
        { juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 32), true },   // characters, not bytes
        { "<html>", false },
        { "a>b", false },
        { errorMarker, false },
    };

    for (auto& c : cases)
        EXPECT_EQ (CloudProtocol::isUsableServiceCheckReply (c.reply), c.usable) << c.reply;

    // Text is read as day/month/year, so "5/3/2024" is 5 March. juce::Time counts months from
    // zero, which makes month 3 into 2 here.
    EXPECT_EQ (CloudProtocol::dateText ("5/3/2024"), juce::Time (2024, 2, 5, 0, 0).toString (true, false));
    EXPECT_TRUE (CloudProtocol::dateText ("5/3/2024").contains ("Mar"));

    // A dash separator or an impossible day and month gives empty text rather than a wrong date.
    for (auto malformed : { "", "yesterday", "5-3-2024", "40/40/2024" })
        EXPECT_TRUE (CloudProtocol::dateText (malformed).isEmpty()) << malformed;
}

TEST (CloudProtocol, DeviceIdentifierIsTheBase64OfItsJoinedParts)
{
    // The parts are joined with no separator in the order OS name, user name, each address part,
    // machine id, and the result is Base64-encoded.
    const auto id = DeviceIdentifier::fromParts ("Linux", "ann", { "aa-bb", "cc" }, "0123abcd");
    juce::MemoryOutputStream decoded;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (decoded, id));
    EXPECT_EQ (decoded.toString(), "Linuxannaa-bbcc0123abcd");

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto file = home.getChildFile ("machine-id-test");
    // Only the first line is returned, without its newline.
    file.replaceWithText ("4c4c4544004d3010\nmore\n");
    EXPECT_EQ (DeviceIdentifier::readMachineId (file), "4c4c4544004d3010");

    const auto device = home.getChildFile ("machine-id-zero");
    device.deleteFile();
    // The old name is deleted first because symlink fails if it exists. The link points at an
    // endless device, which readMachineId must return empty for.
    ASSERT_EQ (symlink ("/dev/zero", device.getFullPathName().toRawUTF8()), 0);
    EXPECT_TRUE (DeviceIdentifier::readMachineId (device).isEmpty()) << "a device is not read";
    EXPECT_TRUE (DeviceIdentifier::readMachineId (home.getChildFile ("missing")).isEmpty());
    file.deleteFile();
    device.deleteFile();

    juce::MemoryOutputStream own;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (own, DeviceIdentifier::make()));
    EXPECT_TRUE (own.toString().startsWith (juce::SystemStats::getOperatingSystemName() + juce::SystemStats::getLogonName()));
}

TEST (CloudProtocol, ReadingRequestsAsSentAndAnswered)
{
    LoopbackHttpServer server ({ 200, "reply text", 0 });
    ASSERT_TRUE (server.isListening());
    const CloudRequests cloud (server.baseUrl(), deviceId);
    EXPECT_EQ (cloud.getEndpoint(), server.baseUrl() + path);

    struct Case { std::function<juce::String()> send; juce::String target; };
    // checkService, download and remove carry did in the query, while listFiles carries only
    // a=list and the ftp number, 1 for program and 5 for script.
    const Case cases[] = {
        { [&] { return cloud.checkService(); },                      path + "?a=find&did=" + deviceId },
        { [&] { return cloud.listFiles (CloudFileType::program); },   path + "?a=list&ftp=1" },
        { [&] { return cloud.listFiles (CloudFileType::script); },    path + "?a=list&ftp=5" },
        { [&] { return cloud.download (42); },                       path + "?a=load&did=" + deviceId + "&fid=42" },
        { [&] { return cloud.remove (7); },                          path + "?a=del&did=" + deviceId + "&fid=7" },
    };

    for (auto& c : cases)
    {
        EXPECT_EQ (c.send(), "reply text") << c.target;
        // Reading requests are GETs with their fields in the query.
        EXPECT_EQ (server.lastRequestLine(), "GET " + c.target + " HTTP/1.1");
    }

    LoopbackHttpServer failing ({ 404, "not found", 0 });
    // A non-200 status and a port with no listener both give errorMarker.
    EXPECT_EQ (CloudRequests (failing.baseUrl(), deviceId).listFiles (CloudFileType::midiControllerMap), errorMarker);
    EXPECT_EQ (CloudRequests ("http://127.0.0.1:" + juce::String (LoopbackHttpServer::closedPort()), deviceId).checkService(),
               errorMarker);

    // A 9 MiB body, 9437184 characters, is refused whole.
    const auto oversized = juce::String::repeatedString ("A", 9 * 1024 * 1024);
    LoopbackHttpServer huge ({ 200, oversized, 0 });
    EXPECT_EQ (CloudRequests (huge.baseUrl(), deviceId).download (1), errorMarker) << "a reply beyond the cap is refused";
}

TEST (CloudProtocol, UploadIsAFormPostWhoseReplyArrivesOnTheMessageThread)
{
    LoopbackHttpServer server ({ 200, "Saved.", 0 });
    const CloudRequests cloud (server.baseUrl(), deviceId);

    juce::String result;
    bool onMessageThread = false;
    // The reply reaches the callback from a request object that upload returns. Here "ab" becomes
    // YWI=, sent escaped as YWI%3D.
    auto request = cloud.upload ("A B", CloudFileType::program, "Jazz, 1", "Bright!", "ab",
                                 [&] (const juce::String& r)
                                 {
                                     result = r;
                                     onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                                 });

    ASSERT_TRUE (LoopbackHttpServer::pumpUntil ([&] { return result.isNotEmpty(); }));
    EXPECT_EQ (result, "Saved.");
    EXPECT_TRUE (onMessageThread);
    // An upload is a POST to the same path, with its fields in a form-encoded body rather than the
    // query.
    EXPECT_EQ (server.lastRequestLine(), "POST " + path + " HTTP/1.1");
    EXPECT_TRUE (server.lastRequest().containsIgnoreCase ("Content-Type: application/x-www-form-urlencoded"))
        << server.lastRequest();
    EXPECT_EQ (server.lastRequestBody(),
               "a=save&did=" + deviceId + "&unm=A%20B&ftp=1&fnm=Jazz%2C%201&fnt=Bright%21&fdt=YWI%3D");
    request.reset();

    LoopbackHttpServer failing ({ 500, "broken", 0 });
    juce::String failure;
    // A 500 status also reaches the callback, as errorMarker, so failure is reported and not
    // silent.
    auto failed = CloudRequests (failing.baseUrl(), deviceId).upload ("u", CloudFileType::script, "n", "d", "x",
                                                                      [&] (const juce::String& r) { failure = r; });
    ASSERT_TRUE (LoopbackHttpServer::pumpUntil ([&] { return failure.isNotEmpty(); }));
    EXPECT_EQ (failure, errorMarker);
}

TEST (CloudProtocol, RequestThreadDestroyedMidReplyCallsNothing)
{
    // 1000 characters are sent over 3000 milliseconds, so the reply is still arriving when the
    // block ends.
    LoopbackHttpServer slow ({ 200, juce::String::repeatedString ("x", 1000), 3000 });
    int calls = 0;
    {
        ThreadedHttp request (slow.baseUrl() + path, [&] (const juce::String&) { ++calls; }, "a=save");
        ASSERT_TRUE (LoopbackHttpServer::pumpUntil ([&] { return slow.requestCount() > 0; }));
    }
    // A condition that never holds pumps the message loop for the full 200 milliseconds, so any
    // posted callback would run and be counted.
    LoopbackHttpServer::pumpUntil ([] { return false; }, 200);
    EXPECT_EQ (calls, 0);
}

TEST (CloudProtocol, OnlyWebLinksOpen)
{
    struct Case { const char* link; bool web; };
    // Only http and https links in any letter case pass, with a host and no space, newline or
    // shell characters such as $ and backticks. Other schemes, an option-like word and a missing
    // host fail.
    const Case cases[] = {
        { "https://zw6.invalid/news", true },
        { "http://zw6.invalid", true },
        { "HTTPS://ZW6.INVALID/X?a=1&b=2", true },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "--help", false },
        { "https://", false },
        { "https:///etc/passwd", false },
        { "https://zw6.invalid/a b", false },
        { "https://zw6.invalid/$(reboot)`x`", false },
        { "https://zw6.invalid/\nrm", false },
        { "ftp://zw6.invalid", false },
        { "", false },
    };

    for (auto& c : cases)
        EXPECT_EQ (WebLink::isWebLink (c.link), c.web) << c.link;

    EXPECT_FALSE (WebLink::openInBrowser ("file:///etc/passwd")) << "nothing is started for a local file";
}
