// A network library that cannot be had (broken, or hidden behind a file of its name that
// the loader finds first) ends nothing: with a service host set, the notifications are
// refused with a message that names the library, the preset exchange says so, and every
// other request yields its error, in a process whose loader looks for libraries in a folder that holds the broken
// stand-in. A server on this computer waits for requests that must never come.

#include "services/CloudManager.h"
#include "services/FetchUrlAsString.h"
#include "services/QvoNotificationSystem.h"
#include "services/ThreadedHttp.h"
#include "tests/services/LoopbackHttpServer.h"
#include "widgets/QvoDialogWindow.h"

#include "cmake/lazy-libraries/LazyLibraries.h"
#include "core/ControlTable.h"

#include "support/LibraryStandIn.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>


TEST (MissingNetworkLibrary, TheNotificationsAreRefusedWithAMessageAndNoRequestEndsTheProcess)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("missing-network");
    std::optional<ScopedLibraryStandIn> standIn;
    standIn.emplace (folder.getChildFile ("stand-in"), LazyLibraries::fileName (LazyLibraries::Library::curl));

    EXPECT_EXIT (
        {
            LoopbackHttpServer server ({ 200, "<Notifications><Entry ID=\"1\">news</Entry></Notifications>", 0 });
            const auto library = juce::String (LazyLibraries::fileName (LazyLibraries::Library::curl));

            QvoNotificationSystem notifications (folder.getFullPathName(), server.baseUrl());
            juce::String refusal;
            int unread = 0;
            notifications.onRefused = [&] (const juce::String& why) { refusal = why; };
            notifications.onUnread = [&] (int n) { unread = n; };
            requireStep (LoopbackHttpServer::pumpUntil ([&] { return refusal.isNotEmpty(); }), 1);
            requireStep (refusal.contains ("no notifications") && refusal.contains (library), 2, refusal);

            requireStep (fetchUrlAsString (server.baseUrl() + "/cloud.asp") == errorMarker, 3);

            juce::String posted;
            ThreadedHttp upload (server.baseUrl() + "/cloud.asp", [&] (const juce::String& reply) { posted = reply; }, "a=save");
            requireStep (LoopbackHttpServer::pumpUntil ([&] { return posted.isNotEmpty(); }), 4);
            requireStep (posted == errorMarker, 5, posted);

            // The preset exchange says what is missing, rather than blaming an outage.
            QvoDialogWindow dialog;
            CloudManager exchange (server.baseUrl(), "device", 1000);
            exchange.dialogWindow = &dialog;
            exchange.setBounds (0, 0, 1024, 768);
            exchange.showUpload (CloudFileType::program, "My Gospel", "<ZW6II/>");
            requireStep (exchange.isServiceUnavailable(), 6);
            requireStep (dialog.getText().contains ("no preset exchange") && dialog.getText().contains (library), 7, dialog.getText());

            requireStep (server.requestCount() == 0 && unread == 0, 8);
            std::_Exit (0);
        },
        ::testing::ExitedWithCode (0), "");

    standIn.reset();
    folder.deleteRecursively();
}
