// The exchange overlay against a loopback exchange: the service check, the list, the
// download and delete confirmations, and the upload with its refusals in their order.

#include "services/CloudManager.h"
#include "support/TestOutput.h"
#include "tests/services/LoopbackHttpServer.h"
#include "widgets/QvoDialogWindow.h"
#include "widgets/QvoTableList.h"
#include "widgets/SingleFrameImgButton.h"
#include "widgets/TextFieldWithLabel.h"

#include <gtest/gtest.h>

namespace
{
// Sent as "did" in every request. A listed file whose DeviceID equals it counts as the user's own,
// which decides whether the delete button is shown.
const juce::String ownId = "T3duQ29tcHV0ZXI=";

// Two FILE rows, IDs 7 and 8, with a NOTE element between them that the list must skip; only the
// first row carries ownId.
juce::String twoFiles()
{
    return "<?xml version=\"1.0\"?>\n<FILELIST>"
           "<FILE ID=\"7\" FileName=\"Gospel Full\" FileNotes=\"All out, fast rotor\" UserName=\"Ann\" DeviceID=\"" + ownId + "\" Date=\"5/3/2024\"/>"
           "<NOTE ID=\"9\" FileName=\"skipped\"/>"
           "<FILE ID=\"8\" FileName=\"Jazz Trio\" FileNotes=\"Soft 888\" UserName=\"Bob\" DeviceID=\"QW5vdGhlcg==\" Date=\"12/11/2023\"/>"
           "</FILELIST>";
}

/** A loopback exchange: one reply per kind of request, each changeable by the test. */
struct Exchange
{
    // The upload is told apart by its body starting with "a=save", and every other kind by its
    // request line. The body is checked first, so a save is never mistaken for another kind.
    // Unknown requests get a 404.
    Exchange()
    {
        server.setResponder ([this] (const juce::String& line, const juce::String& body)
        {
            // The responder runs on the server's thread while the tests change the slots on the
            // message thread, so both sides take the same lock.
            const juce::ScopedLock sl (lock);
            if (body.startsWith ("a=save")) return upload;
            if (line.contains ("a=find")) return find;
            if (line.contains ("a=list")) return list;
            if (line.contains ("a=load")) return load;
            if (line.contains ("a=del"))  return del;
            return LoopbackHttpServer::Reply { 404, {} };
        });
    }

    void set (LoopbackHttpServer::Reply& slot, int status, const juce::String& body)
    {
        const juce::ScopedLock sl (lock);
        slot = { status, body };
    }

    juce::CriticalSection lock;
    // The defaults make every request succeed: an empty find reply means the service is up with no
    // user name known, and the list holds the two files above.
    LoopbackHttpServer::Reply find { 200, "" }, list { 200, twoFiles() }, load { 200, "UEFZTE9BRA==" },
                              del { 200, "The file has been deleted." }, upload { 200, "Thank you for sharing." };
    // Declared last, so it is constructed after the lock and slots its responder reads and
    // destroyed before them.
    LoopbackHttpServer server { {} };
};

/** A reply that trickles out at 1000 bytes a second, five times the network library's
    stall limit, and would take forty seconds. */
LoopbackHttpServer::Reply slowReply()
{
    // 10000 copies of a four-character string give 40000 bytes, which at 1000 bytes a second take
    // forty seconds.
    LoopbackHttpServer::Reply r;
    r.body = juce::String::repeatedString ("QUJD", 10000);
    r.trickleBytesPerSecond = 1000;
    return r;
}

bool pumpUntil (const std::function<bool()>& condition)
{
    // Gives up after 5000 ms and returns false, so a missing reply fails the test instead of
    // hanging it.
    return LoopbackHttpServer::pumpUntil (condition, 5000);
}

struct Overlay
{
    explicit Overlay (const juce::String& host, int deadlineMs = CloudRequests::defaultDeadlineMs)
        : manager (host, ownId, deadlineMs)
    {
        // The manager reports through this dialog, which the test owns. The dialog is declared
        // before the manager, so it outlives it.
        manager.dialogWindow = &dialog;
        manager.setBounds (0, 0, 1024, 768);
    }

    void answer (bool ok)
    {
        ASSERT_TRUE (dialog.isVisible());
        // Return confirms and Escape cancels. ASSERT_TRUE in this void helper only ends the
        // helper, which leaves the failure recorded.
        dialog.keyPressed (juce::KeyPress (ok ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey), nullptr);
    }

    // The table becomes visible only once a list reply has been shown; until then the waiting text
    // stands in its place.
    bool listShown() { return pumpUntil ([this] { return manager.getDownloadList().getTable().isVisible(); }); }

    /** A download or delete runs beside the message thread: waits for its reply. */
    bool replied() { return pumpUntil ([this] { return ! manager.isRequestPending(); }); }

    QvoDialogWindow dialog;
    CloudManager manager;
};
}

TEST (CloudManager, ServiceCheckDecidesUserNameAndAvailability)
{
    struct Case { int status; const char* reply; bool available; const char* userName; };
    // Each case pairs a find reply with the availability and user name it should produce: an error
    // page, a name over thirty-two characters and a 500 status all count as unavailable.
    const Case cases[] = {
        { 200, "Ann Smith", true, "Ann Smith" },
        { 200, "", true, "" },                                         // no name known yet
        { 200, "<html>Service down</html>", false, "" },               // an error page
        { 200, "A name far longer than thirty-two characters", false, "" },
        { 500, "Ann", false, "" },
    };

    for (const auto& c : cases)
    {
        Exchange exchange;
        exchange.set (exchange.find, c.status, c.reply);
        Overlay overlay (exchange.server.baseUrl());
        // Opening the upload form is what sends the service check.
        overlay.manager.showUpload (CloudFileType::program, "My Gospel", "<ZW6II/>");

        EXPECT_TRUE (exchange.server.lastRequestLine().contains ("a=find&did=" + ownId)) << c.reply;
        EXPECT_EQ (overlay.manager.isServiceUnavailable(), ! c.available) << c.reply;
        EXPECT_EQ (overlay.manager.getUserName(), juce::String (c.userName)) << c.reply;
        EXPECT_TRUE (overlay.manager.isVisible());
        EXPECT_TRUE (overlay.manager.getUploadForm().isVisible());
        EXPECT_EQ (overlay.manager.getUploadForm().getFileNameField().getTextEditor().getText(), juce::String ("My Gospel"));

        auto& userField = overlay.manager.getUploadForm().getUserNameField().getTextEditor();
        EXPECT_EQ (userField.getText(), juce::String (c.userName)) << c.reply;
        // A known name is fixed; otherwise the user types one.
        EXPECT_EQ (userField.isEnabled(), juce::String (c.userName).isEmpty()) << c.reply;

        if (c.available)
        {
            EXPECT_FALSE (overlay.dialog.isVisible()) << c.reply;
            continue;
        }

        EXPECT_EQ (overlay.dialog.getTitle(), juce::String ("Cloud"));
        EXPECT_EQ (overlay.dialog.getText(), juce::String ("The Cloud service is temporarily unavailable.\nPlease retry later."));
        // The check runs again at once, so the next opening asks the service anew.
        const int before = exchange.server.requestCount();
        EXPECT_TRUE (pumpUntil ([&] { return exchange.server.requestCount() > before; })) << c.reply;
        overlay.answer (true);
        EXPECT_FALSE (overlay.manager.isVisible());
    }
}

TEST (CloudManager, NoServiceAtAllIsUnavailableAtEveryOpening)
{
    // Nothing listens on this port, so the connection itself fails rather than any reply.
    Overlay overlay ("http://127.0.0.1:" + juce::String (LoopbackHttpServer::closedPort()));

    // Run twice to show that unavailability is not remembered: each opening asks again and fails
    // again.
    for (int opening = 0; opening < 2; ++opening)
    {
        overlay.manager.showDownload (CloudFileType::program);
        EXPECT_TRUE (overlay.manager.isServiceUnavailable());
        EXPECT_EQ (overlay.dialog.getText(), juce::String ("The Cloud service is temporarily unavailable.\nPlease retry later."));
        overlay.answer (true);
        EXPECT_FALSE (overlay.manager.isVisible());
    }
}

TEST (CloudManager, ListShowsRowsDatesDetailsAndOwnFilesOnly)
{
    Exchange exchange;
    Overlay overlay (exchange.server.baseUrl());
    overlay.manager.showDownload (CloudFileType::midiControllerMap);
    auto& list = overlay.manager.getDownloadList();

    EXPECT_FALSE (list.getTable().isVisible());   // the waiting text until the reply
    ASSERT_TRUE (overlay.listShown());
    // A MIDI controller map is listed as ftp=2; a program is ftp=1, as the reload check further
    // down shows.
    EXPECT_TRUE (exchange.server.lastRequestLine().contains ("a=list&ftp=2"));

    ASSERT_EQ (list.getEntries().size(), 2);
    EXPECT_EQ (list.getTable().getTableListBox().getNumRows(), 2);
    // getCellText takes the column first and the row second: column 1 is the file name, column 2
    // the user name and column 3 the date.
    EXPECT_EQ (list.getCellText (1, 1), juce::String ("Jazz Trio"));
    EXPECT_EQ (list.getCellText (2, 1), juce::String ("Bob"));
    // "5/3/2024" is read day first, so it shows as 5 Mar 2024.
    EXPECT_EQ (list.getCellText (3, 0), juce::String ("5 Mar 2024"));
    EXPECT_EQ (list.getDetailsLabel().getText(), juce::String ("Select a file to download."));
    EXPECT_FALSE (list.getDownloadButton().isVisible());

    // Row 0 carries ownId, so both the delete and download buttons appear.
    list.selectRow (0);
    EXPECT_TRUE (list.getDeleteButton().isVisible());
    EXPECT_TRUE (list.getDownloadButton().isVisible());
    EXPECT_EQ (list.getSelectedFileId(), 7);
    EXPECT_EQ (list.getDetailsLabel().getText(),
               juce::String ("File Name: Gospel Full\nDescription: All out, fast rotor\nUploaded on: 5 Mar 2024 by Ann"));

    list.selectRow (1);
    // Row 1's DeviceID differs from ownId, so it cannot be deleted, though it can still be
    // selected.
    EXPECT_FALSE (list.getDeleteButton().isVisible());   // someone else's file
    EXPECT_EQ (list.getSelectedFileId(), 8);

    // A row that is not there changes nothing.
    list.selectRow (5);
    EXPECT_EQ (list.getSelectedFileId(), 8);
}

TEST (CloudManager, ListThatIsNotAFileListShowsAnEmptyTable)
{
    Exchange exchange;
    // An HTML page is readable but its root is not FILELIST, so the table stays empty and the
    // details text is blank instead of an error.
    exchange.set (exchange.list, 200, "<html><body>Maintenance</body></html>");
    Overlay overlay (exchange.server.baseUrl());
    overlay.manager.showDownload (CloudFileType::program);

    ASSERT_TRUE (overlay.listShown());
    EXPECT_EQ (overlay.manager.getDownloadList().getTable().getTableListBox().getNumRows(), 0);
    EXPECT_TRUE (overlay.manager.getDownloadList().getDetailsLabel().getText().isEmpty());
}

TEST (CloudManager, DetailsLabelFollowsTheParsedRootNotTheReplyText)
{
    struct Case { juce::String reply; bool label; };
    // The label depends only on whether the reply parses with a FILELIST root. Leading blanks or
    // no rows still give the label; a different root or a document that is cut off gives none.
    const Case cases[] = {
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FILELIST></FILELIST>", true },   // no files yet
        { "  <FILELIST/>", true },
        { "<FILELISTING><FILE ID=\"1\"/></FILELISTING>", false },
        { "<FILELIST><FILE ID=\"1\"", false },                                             // cut off: no document
    };

    for (const auto& c : cases)
    {
        Exchange exchange;
        exchange.set (exchange.list, 200, c.reply);
        Overlay overlay (exchange.server.baseUrl());
        overlay.manager.showDownload (CloudFileType::program);

        ASSERT_TRUE (overlay.listShown()) << c.reply;
        const auto text = overlay.manager.getDownloadList().getDetailsLabel().getText();
        EXPECT_EQ (text, c.label ? juce::String ("Select a file to download.") : juce::String()) << c.reply;
    }
}

TEST (CloudManager, FailedListIsReportedAndClosesTheOverlay)
{
    // A 500 status and an empty 200 reply both count as a failed list, unlike the non-list reply
    // above, which shows an empty table.
    for (int status : { 500, 200 })   // an error status, then an empty reply
    {
        Exchange exchange;
        exchange.set (exchange.list, status, "");
        Overlay overlay (exchange.server.baseUrl());
        overlay.manager.showDownload (CloudFileType::script);

        // The list reply arrives asynchronously, so the error dialog has to be waited for.
        ASSERT_TRUE (pumpUntil ([&] { return overlay.dialog.isVisible(); })) << status;
        EXPECT_EQ (overlay.dialog.getTitle(), juce::String ("Error"));
        EXPECT_EQ (overlay.dialog.getText(), juce::String (CloudDownloadList::unavailableText));
        EXPECT_FALSE (overlay.manager.getDownloadList().getTable().isVisible());
        overlay.answer (true);
        EXPECT_FALSE (overlay.manager.isVisible());
    }
}

TEST (CloudManager, DownloadAsksFetchesThenHandsTheDataOver)
{
    Exchange exchange;
    Overlay overlay (exchange.server.baseUrl());
    juce::Array<std::pair<CloudFileType, juce::String>> delivered;
    bool visibleWhenDelivered = true;
    // Records what each delivery hands over and whether the overlay was still showing at that
    // moment.
    overlay.manager.onDownloaded = [&] (CloudFileType t, const juce::String& data)
    {
        visibleWhenDelivered = overlay.manager.isVisible();
        delivered.add ({ t, data });
    };

    overlay.manager.showDownload (CloudFileType::midiControllerMap);
    ASSERT_TRUE (overlay.listShown());
    auto& list = overlay.manager.getDownloadList();
    list.selectRow (1);

    // Cancel asks nothing of the service.
    list.requestDownload();
    // The confirmation names the file type, so its text changes with the type being downloaded.
    EXPECT_EQ (overlay.dialog.getType(), (int) QvoDialogWindow::confirmation);
    EXPECT_EQ (overlay.dialog.getTitle(), juce::String ("Download?"));
    EXPECT_EQ (overlay.dialog.getText(), juce::String ("Download this Midi CC Map?\nYour current Midi CC Map will be replaced immediately."));
    const int before = exchange.server.requestCount();
    overlay.answer (false);
    EXPECT_EQ (exchange.server.requestCount(), before);
    EXPECT_TRUE (delivered.isEmpty());
    EXPECT_TRUE (overlay.manager.isVisible());

    list.requestDownload();
    // Only a confirmed answer sends a request. fid comes from the selected row, here row 1 with ID
    // 8.
    overlay.answer (true);
    ASSERT_TRUE (overlay.replied());
    EXPECT_TRUE (exchange.server.lastRequestLine().contains ("a=load&did=" + ownId + "&fid=8"));
    ASSERT_EQ (delivered.size(), 1);
    EXPECT_EQ (delivered[0].first, CloudFileType::midiControllerMap);
    EXPECT_EQ (delivered[0].second, juce::String ("UEFZTE9BRA=="));
    EXPECT_FALSE (visibleWhenDelivered);   // the overlay goes before the data is applied
}

TEST (CloudManager, FailedDownloadIsReportedAndTheListReloads)
{
    Exchange exchange;
    // A 404 on load makes the download fail while the list still succeeds.
    exchange.set (exchange.load, 404, "gone");
    Overlay overlay (exchange.server.baseUrl());
    bool delivered = false;
    overlay.manager.onDownloaded = [&] (CloudFileType, const juce::String&) { delivered = true; };

    overlay.manager.showDownload (CloudFileType::program);
    ASSERT_TRUE (overlay.listShown());
    overlay.manager.getDownloadList().selectRow (0);
    overlay.manager.getDownloadList().requestDownload();
    // Programs get a longer confirmation than other types, one that points to keeping the download
    // locally.
    EXPECT_EQ (overlay.dialog.getText(),
               juce::String ("Download this Program? It will be held in a temporary memory. Use WRITE to keep it locally after download."));
    overlay.answer (true);
    ASSERT_TRUE (overlay.replied());

    EXPECT_FALSE (delivered);
    EXPECT_EQ (overlay.dialog.getTitle(), juce::String ("Cloud"));
    EXPECT_EQ (overlay.dialog.getText(), juce::String ("There was an error while downloading the file. Please retry later."));
    overlay.answer (true);
    // Dismissing the error reloads the list, so the table is hidden again until the new list reply
    // arrives.
    EXPECT_FALSE (overlay.manager.getDownloadList().getTable().isVisible());   // reloading
    EXPECT_TRUE (overlay.listShown());
    // ftp=1 is the program type requested by showDownload above.
    EXPECT_TRUE (exchange.server.lastRequestLine().contains ("a=list&ftp=1"));
}

TEST (CloudManager, DeleteAsksThenReportsAndReloads)
{
    Exchange exchange;
    Overlay overlay (exchange.server.baseUrl());
    overlay.manager.showDownload (CloudFileType::program);
    ASSERT_TRUE (overlay.listShown());
    auto& list = overlay.manager.getDownloadList();
    list.selectRow (0);

    list.requestDelete();
    EXPECT_EQ (overlay.dialog.getTitle(), juce::String ("Delete?"));
    EXPECT_EQ (overlay.dialog.getText(), juce::String ("Are you sure you want to delete this file?"));
    overlay.answer (true);
    ASSERT_TRUE (overlay.replied());
    // fid=7 is row 0, the file carrying ownId.
    EXPECT_TRUE (exchange.server.lastRequestLine().contains ("a=del&did=" + ownId + "&fid=7"));
    EXPECT_EQ (overlay.dialog.getTitle(), juce::String ("Cloud"));
    EXPECT_EQ (overlay.dialog.getText(), juce::String ("The file has been deleted."));
    overlay.answer (true);
    // Dismissing the deleted-file message reloads the list.
    EXPECT_TRUE (overlay.listShown());
    EXPECT_TRUE (exchange.server.lastRequestLine().contains ("a=list"));

    // A failed delete shows nothing and leaves the list as it was.
    exchange.set (exchange.del, 500, "");
    list.selectRow (0);
    list.requestDelete();
    overlay.answer (true);
    ASSERT_TRUE (overlay.replied());
    EXPECT_TRUE (exchange.server.lastRequestLine().contains ("a=del"));
    EXPECT_FALSE (overlay.dialog.isVisible());
    EXPECT_TRUE (list.getTable().isVisible());
}

TEST (CloudManager, ASlowServerNeverHoldsTheWindowAndEndsAtTheDeadline)
{
    // The service trickles its answers to downloads and deletes, a little faster than
    // the network library's stall limit: the reply would take forty seconds.
    struct Case { const char* name; bool download; };
    // The same slow-server sequence runs once for a download and once for a delete.
    for (const auto& c : { Case { "download", true }, Case { "delete", false } })
    {
        Exchange exchange;
        {
            const juce::ScopedLock sl (exchange.lock);
            auto& slot = c.download ? exchange.load : exchange.del;
            // The slot is replaced under the lock because the server thread may already be reading
            // the slots.
            slot = slowReply();
        }
        // A 1500 ms deadline, far shorter than the forty seconds the slow reply needs.
        Overlay overlay (exchange.server.baseUrl(), 1500);
        bool delivered = false;
        overlay.manager.onDownloaded = [&] (CloudFileType, const juce::String&) { delivered = true; };

        overlay.manager.showDownload (CloudFileType::program);
        ASSERT_TRUE (overlay.listShown()) << c.name;
        auto& list = overlay.manager.getDownloadList();
        list.selectRow (0);
        if (c.download)
            list.requestDownload();
        else
            list.requestDelete();
        overlay.answer (true);

        // The answer returned while the request is still on its way, and the message
        // thread goes on delivering messages meanwhile.
        EXPECT_TRUE (overlay.manager.isRequestPending()) << c.name;
        bool messageRan = false, pendingWhileItRan = false;
        // A message posted now can run only if the message thread is free while the request is
        // still pending.
        juce::MessageManager::callAsync ([&]
        {
            messageRan = true;
            pendingWhileItRan = overlay.manager.isRequestPending();
        });
        ASSERT_TRUE (pumpUntil ([&] { return messageRan; })) << c.name;
        EXPECT_TRUE (pendingWhileItRan) << c.name;

        // A second press waits for the first request's answer.
        list.requestDownload();
        EXPECT_FALSE (overlay.dialog.isVisible()) << c.name;

        // The deadline ends the request long before the server would finish.
        ASSERT_TRUE (LoopbackHttpServer::pumpUntil ([&] { return ! overlay.manager.isRequestPending(); }, 10000)) << c.name;
        // Only the service check and the list were answered in full; the slow reply was cut off
        // before it finished.
        EXPECT_EQ (exchange.server.completedReplies(), 2) << c.name << ": only the check and the list were answered whole";
        EXPECT_FALSE (delivered) << c.name;
        if (c.download)
        {
            EXPECT_EQ (overlay.dialog.getTitle(), juce::String ("Cloud"));
            EXPECT_EQ (overlay.dialog.getText(), juce::String ("There was an error while downloading the file. Please retry later."));
        }
        else
        {
            // The dialog's title and text are printed so that an unexpected dialog can be seen in
            // the failure message.
            EXPECT_FALSE (overlay.dialog.isVisible()) << "a failed delete shows nothing: " << overlay.dialog.getTitle() << " / " << overlay.dialog.getText();
            EXPECT_TRUE (list.getTable().isVisible());
        }
    }
}

TEST (CloudManager, ClosingTheOverlayDropsARequestOnItsWay)
{
    Exchange exchange;
    {
        const juce::ScopedLock sl (exchange.lock);
        // Only the download is slowed, so the check and the list complete normally.
        exchange.load = slowReply();
    }
    bool delivered = false;
    {
        Overlay overlay (exchange.server.baseUrl());
        overlay.manager.onDownloaded = [&] (CloudFileType, const juce::String&) { delivered = true; };
        overlay.manager.showDownload (CloudFileType::program);
        ASSERT_TRUE (overlay.listShown());
        overlay.manager.getDownloadList().selectRow (0);
        overlay.manager.getDownloadList().requestDownload();
        overlay.answer (true);
        // Waits until the load request has reached the server, so the overlay is destroyed while
        // that transfer is under way.
        ASSERT_TRUE (LoopbackHttpServer::pumpUntil ([&] { return exchange.server.lastRequestLine().contains ("a=load"); }));
    }   // the editor replaces the manager: the transfer is cancelled, not awaited to its end

    // Pumps messages for 200 ms so that any late delivery would have time to arrive.
    LoopbackHttpServer::pumpUntil ([] { return false; }, 200);
    EXPECT_FALSE (delivered);
    // Two completed replies, the check and the list, show that the slow load never finished.
    EXPECT_EQ (exchange.server.completedReplies(), 2);
}

TEST (CloudManager, UploadRefusalsComeInTheirOrder)
{
    Exchange exchange;
    Overlay overlay (exchange.server.baseUrl());
    // Names that must not be uploaded, along with the refusal shown for them.
    overlay.manager.addReservedNames ({ "Full Gospel", "Jazz Ballad" },
                                      "Please don't upload Factory Programs. Make your own programs and give them a new name.");
    overlay.manager.showUpload (CloudFileType::program, "Mine", "<ZW6II/>");
    // Counts the requests sent so far, mainly the service check, so that any request from the
    // refused uploads would show.
    const int requestsBefore = exchange.server.requestCount();

    struct Case { const char* user; const char* file; const char* description; const char* refusal; };
    // Each case fills in what the earlier cases lacked, so exactly one rule fails at a time, in
    // this order: user name missing, user name under 4 characters, file name missing, file name
    // under 4, description under 10 ("Too short" has 9), and finally a reserved name.
    const Case cases[] = {
        { "", "", "", "Please enter a User Name." },
        { "Ann", "", "", "Please enter at least 4 characters for the User Name." },
        { "Anne", "", "", "Please enter a File Name." },
        { "Anne", "Abc", "", "Please enter at least 4 characters for the File Name." },
        { "Anne", "Abcd", "Too short", "Please enter at least 10 characters for the Description." },
        { "Anne", "Full Gospel", "A bright full registration", "Please don't upload Factory Programs. Make your own programs and give them a new name." },
    };

    for (const auto& c : cases)
    {
        // Hidden first so that each refusal is seen as a fresh dialog.
        overlay.dialog.hideDialog();
        overlay.manager.upload (c.user, c.file, c.description);
        EXPECT_EQ (overlay.dialog.getType(), (int) QvoDialogWindow::selfClosingMessage) << c.refusal;
        EXPECT_EQ (overlay.dialog.getTitle(), juce::String ("Error"));
        EXPECT_EQ (overlay.dialog.getText(), juce::String (c.refusal));
    }

    // The form trims what was typed before the manager sees it: four blanks are no name.
    auto& form = overlay.manager.getUploadForm();
    // Four spaces trim to an empty name, so the first refusal comes back even though the other
    // fields are valid.
    form.getUserNameField().getTextEditor().setText ("    ");
    form.getFileNameField().getTextEditor().setText ("Full Gospel");
    form.getDescriptionField().getTextEditor().setText ("  A bright full registration  ");
    form.requestUpload();
    EXPECT_EQ (overlay.dialog.getText(), juce::String ("Please enter a User Name."));

    // Without a file to send, the service is not asked, even for a reserved name.
    overlay.manager.showUpload (CloudFileType::program, "Mine", {});
    overlay.manager.upload ("Anne", "Full Gospel", "A bright full registration");
    EXPECT_EQ (overlay.dialog.getText(), juce::String ("The Cloud service is momentarily unavailable."));

    // Pumps messages for 300 ms so that any stray request would reach the server before the count
    // is compared.
    LoopbackHttpServer::pumpUntil ([] { return false; }, 300);
    EXPECT_EQ (exchange.server.requestCount(), requestsBefore);   // nothing refused went out
}

TEST (CloudManager, UploadSendsTheFileAndThenNeedsANewOne)
{
    Exchange exchange;
    Overlay overlay (exchange.server.baseUrl());
    overlay.manager.addReservedNames ({ "Full Gospel" }, "Please don't upload Factory Programs. Make your own programs and give them a new name.");
    // The é is sent as two UTF-8 bytes, so the round trip also checks that non-ASCII text survives
    // encoding.
    overlay.manager.showUpload (CloudFileType::program, "Mine", juce::String::fromUTF8 ("<ZW6II>caf\xc3\xa9</ZW6II>"));

    // A reserved name in another letter case is the user's own.
    overlay.manager.upload ("Anne", "full gospel", "A bright full registration");
    ASSERT_TRUE (pumpUntil ([&] { return overlay.dialog.getTitle() == "Cloud"; }));
    const auto body = exchange.server.lastRequestBody();
    // Spaces are escaped as %20; ftp=1 marks a program, and the name goes out exactly as typed.
    EXPECT_TRUE (body.startsWith ("a=save&did=" + ownId + "&unm=Anne&ftp=1&fnm=full%20gospel&fnt=A%20bright")) << body;
    juce::String sent;
    // fdt is the body's last parameter. Its value is unescaped from the URL form, then decoded by
    // the protocol, and must equal the original text.
    ASSERT_TRUE (CloudProtocol::decodeFileData (juce::URL::removeEscapeChars (body.fromFirstOccurrenceOf ("&fdt=", false, false)), sent));
    EXPECT_EQ (sent, juce::String::fromUTF8 ("<ZW6II>caf\xc3\xa9</ZW6II>"));

    EXPECT_EQ (overlay.dialog.getText(), juce::String ("Thank you for sharing."));
    // A successful upload keeps the name that was used as the known user name.
    EXPECT_EQ (overlay.manager.getUserName(), juce::String ("Anne"));
    // The file name and description are cleared after a successful upload; the user name stays.
    EXPECT_TRUE (overlay.manager.getUploadForm().getFileNameField().getTextEditor().isEmpty());
    EXPECT_TRUE (overlay.manager.getUploadForm().getDescriptionField().getTextEditor().isEmpty());
    overlay.answer (true);
    EXPECT_FALSE (overlay.manager.isVisible());

    // The same file does not go twice.
    overlay.manager.upload ("Anne", "full gospel", "A bright full registration");
    EXPECT_EQ (overlay.dialog.getText(), juce::String ("The Cloud service is momentarily unavailable."));

    // A failed request says so and keeps the file for another attempt.
    exchange.set (exchange.upload, 500, "");
    overlay.dialog.hideDialog();
    overlay.manager.showUpload (CloudFileType::script, "Arp", "// arpeggio");
    overlay.manager.upload ("Anne", "Arpeggiator", "Plays chords as arpeggios");
    ASSERT_TRUE (pumpUntil ([&] { return overlay.dialog.isVisible(); }));
    EXPECT_EQ (overlay.dialog.getTitle(), juce::String ("Error"));
    EXPECT_EQ (overlay.dialog.getText(), juce::String ("There was an error while uploading your file. Please retry later."));
    // The failed upload keeps its file and type, so another attempt sends the same script.
    EXPECT_EQ (overlay.manager.getFileType(), CloudFileType::script);
}

TEST (CloudManager, FormsOnScreen)
{
    Exchange exchange;
    exchange.set (exchange.find, 200, "Ann Smith");
    Overlay overlay (exchange.server.baseUrl());
    overlay.manager.showUpload (CloudFileType::program, "My Gospel", "<ZW6II/>");
    overlay.manager.getUploadForm().getDescriptionField().getTextEditor().setText ("Full organ with fast rotor");
    // Waits until the overlay has fully faded in, since the snapshot would otherwise be darker
    // than the finished screen.
    pumpUntil ([&] { return overlay.manager.getAlpha() >= 1.0f; });
    auto upload = overlay.manager.createComponentSnapshot (overlay.manager.getLocalBounds());
    TestOutput::writePng (upload, "services", "cloud_upload_form.png");
    // The fields and buttons are drawn light on the black cover, which shows everywhere else.
    auto lightPixels = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += image.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;
        return n;
    };
    // The rectangles are x, y, width, height in the 1024 by 768 overlay. Each region must hold
    // enough light pixels for its control to have been drawn.
    EXPECT_GT (lightPixels (upload, { 130, 50, 360, 40 }), 100);    // file name field with its text
    EXPECT_GT (lightPixels (upload, { 510, 70, 50, 50 }), 50);      // upload button
    EXPECT_GT (lightPixels (upload, { 979, 5, 40, 40 }), 50);       // close button
    // An area that holds no control should show only the black cover, so not one pixel may be
    // light.
    EXPECT_EQ (lightPixels (upload, { 600, 200, 300, 400 }), 0);

    overlay.manager.showDownload (CloudFileType::program);
    ASSERT_TRUE (overlay.listShown());
    // Selecting through the table box itself, not through the list's selectRow, checks that the
    // table's selection reaches the list.
    overlay.manager.getDownloadList().getTable().getTableListBox().selectRow (0);
    EXPECT_EQ (overlay.manager.getDownloadList().getSelectedFileId(), 7);   // the table's selection reaches the list
    auto list = overlay.manager.createComponentSnapshot (overlay.manager.getLocalBounds());
    TestOutput::writePng (list, "services", "cloud_download_list.png");
    EXPECT_TRUE (overlay.manager.getDownloadList().getDeleteButton().isVisible());
}
