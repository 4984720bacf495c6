// Replies of the network services are documents from outside. One with a document type
// declaration made the framework's parser recurse without end: the notification poll,
// which runs shortly after any instance is made, took the host down with no user action;
// so did the exchange's list and its downloads. Such a reply is ignored. Each case runs
// in a process of its own: a crash fails the test.

#include "processor/PluginProcessor.h"
#include "processor/ProgramBank.h"
#include "processor/QvoMidiMapManager.h"
#include "services/CloudProtocol.h"
#include "services/QvoNotificationSystem.h"
#include "support/HostileXml.h"
#include "tests/services/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <iostream>

TEST (DocumentTypeReplies, TheNotificationPollIgnoresAReplyWithOne)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    // Nested levels within the size a reply may have.
    const int levels = (QvoNotificationSystem::maxReplyBytes - 100) / 3;

    for (const auto& form : HostileXml::documentTypeForms ("<Notifications><Entry ID=\"1\">new</Entry>", levels))
    {
        ASSERT_LE (form.text.getNumBytesAsUTF8(), (size_t) QvoNotificationSystem::maxReplyBytes);

        EXPECT_EXIT (
            {
                const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("doctype-notifications");
                folder.deleteRecursively();
                LoopbackHttpServer server ({ 200, form.text, 0 });
                QvoNotificationSystem system (folder.getFullPathName(), server.baseUrl());

                int unreadCalls = 0;
                system.onUnread = [&] (int) { ++unreadCalls; };

                // The poll's reply, as it reaches the system on the message thread.
                juce::StringArray results;
                auto handle = system.request->onResult;
                system.request->onResult = [&] (const juce::String& reply)
                {
                    results.add (reply);
                    handle (reply);
                };

                const bool replied = LoopbackHttpServer::pumpUntil ([&]
                {
                    for (const auto& r : results)
                        if (r != AsyncHttpStringGet::timeoutText)
                            return true;
                    return false;
                });

                int wrong = 0;
                if (! replied)
                {
                    std::cerr << "no reply arrived (requests " << server.requestCount() << ", replies sent "
                              << server.completedReplies() << ", results: " << results.joinIntoString (" | ").substring (0, 200) << ")\n";
                    ++wrong;
                }
                if (unreadCalls != 0 || system.popup != nullptr || ! system.unread.isEmpty())
                {
                    std::cerr << "the reply was taken as a list\n";
                    ++wrong;
                }
                folder.deleteRecursively();
                std::_Exit (wrong);
            },
            testing::ExitedWithCode (0), "")
            << form.what;
    }
}

TEST (DocumentTypeReplies, TheExchangeIgnoresAListOrADownloadWithOne)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    for (const auto& form : HostileXml::documentTypeForms ("<FILELIST><FILE ID=\"1\" NAME=\"x\"/>"))
    {
        EXPECT_EXIT (
            {
                bool isFileList = true;
                const auto rows = CloudProtocol::parseFileList (form.text, isFileList);
                std::_Exit (rows.isEmpty() && ! isFileList ? 0 : 1);
            },
            testing::ExitedWithCode (0), "")
            << "list: " << form.what;
    }

    for (const auto& road : { "program", "MIDI map" })
    {
        const bool program = juce::String (road) == "program";
        const auto openRoot = program ? "<ZW6II><Program ID=\"0\" Name=\"Hostile\"><Parameter ID=\"sld_Volume\" Value=\"0.9\"/>"
                                      : "<MIDIMAP><PARAM ID=\"sld_Volume\" CC=\"7\" Channel=\"1\"/>";

        for (const auto& form : HostileXml::documentTypeForms (openRoot))
        {
            EXPECT_EXIT (
                {
                    // A download arrives as base64 of the document's bytes.
                    juce::String text;
                    if (! CloudProtocol::decodeFileData (juce::Base64::toBase64 (form.text.toRawUTF8(), form.text.getNumBytesAsUTF8()), text))
                        std::_Exit (2);

                    PluginProjectAudioProcessor processor;
                    const auto mapBefore = processor.midiMapManager->createXml();
                    const bool applied = program ? processor.programManager->importProgramXml (text).isNotEmpty()
                                                 : processor.midiMapManager->loadFromXmlText (text);
                    std::_Exit (! applied && processor.midiMapManager->createXml() == mapBefore ? 0 : 1);
                },
                testing::ExitedWithCode (0), "")
                << "download of a " << road << ": " << form.what;
        }
    }
}
