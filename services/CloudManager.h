#pragma once

#include "services/BackgroundRequest.h"
#include "services/CloudDownloadList.h"
#include "services/CloudRequests.h"
#include "services/CloudUploadForm.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class QvoDialogWindow;

/** The overlay through which the editor reaches the preset exchange: a black cover over
    the surface holding either the upload form or the download list of one kind of file.
    It checks the service on a thread of its own when it is made, remembers the user name
    the service knows for this computer, asks before each download and delete, and shows
    every outcome in the editor's dialog window.

    The check's reply is handed to the message thread, which alone reads and writes the
    manager's state. The download and delete requests run on a thread of their own and
    hand their replies back to the message thread, so a slow server never freezes the
    window; every request ends by the requests' deadline. */
class CloudManager : public juce::Component,
                     public juce::Thread,
                     private juce::AsyncUpdater
{
public:
    /** The requests go to the exchange on this service host, for this device identifier,
        each ending by the deadline. */
    CloudManager (const juce::String& serviceHost, const juce::String& deviceId,
                  int requestDeadlineMs = CloudRequests::defaultDeadlineMs);
    /** The same for this computer's own identifier. */
    explicit CloudManager (const juce::String& serviceHost);
    ~CloudManager() override;

    /** Called with the kind and the downloaded data (Base64 text) once a download arrived. */
    std::function<void (CloudFileType, const juce::String&)> onDownloaded;
    /** The editor's dialog window; nothing is shown without one. */
    QvoDialogWindow* dialogWindow = nullptr;

    /** Opens the upload form for this kind with a suggested name and the file's text. */
    void showUpload (CloudFileType type, const juce::String& suggestedName, const juce::String& fileText);
    /** Opens the list of files of this kind. */
    void showDownload (CloudFileType type);
    /** Names that a program upload may not take, and the text that refuses them. */
    void addReservedNames (const juce::StringArray& names, const juce::String& refusal);

    /** The upload button's work: the checks in order, then the request. */
    void upload (const juce::String& userName, const juce::String& fileName, const juce::String& description);
    /** Asks, then downloads the file and hands it to onDownloaded. */
    void confirmDownload (int fileId, const juce::String& fileName);
    /** Asks, then deletes the file and reloads the list. */
    void confirmDelete (int fileId);
    void showError (const juce::String& text);
    /** Fades the overlay out; the editor keeps it until the next exchange button. */
    void hide();

    /** The confirmation asked before a download of this kind. */
    static juce::String downloadQuestion (CloudFileType type);

    CloudUploadForm& getUploadForm() noexcept     { return *uploadForm; }
    CloudDownloadList& getDownloadList() noexcept { return *downloadList; }
    const juce::String& getUserName() const noexcept { return userName; }
    CloudFileType getFileType() const noexcept    { return fileType; }
    bool isServiceUnavailable() const noexcept    { return serviceUnavailable; }
    ThreadedHttp* getUploadRequest() const noexcept { return uploadRequest.get(); }
    /** True while a download or delete request is on its way. */
    bool isRequestPending() const noexcept { return backgroundRequest != nullptr && backgroundRequest->isPending(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    void run() override;

    static constexpr int serviceCheckWaitMs = 5000;

private:
    struct ReservedNames
    {
        int fileType = 0;
        juce::StringArray names;
        juce::String refusal;
    };

    void handleAsyncUpdate() override;
    /** Takes in the service check's reply when one has arrived (message thread). */
    void applyServiceCheck();
    void waitForServiceCheck();
    void showManager();
    /** Runs a download or delete request off the message thread; its reply reaches the
        completion on the message thread. One at a time: false while one is pending. */
    bool startRequest (std::function<juce::String()> request, std::function<void (const juce::String&)> completion);
    void message (int dialogType, const juce::String& title, const juce::String& text,
                  std::function<void (bool)> callback);

    std::unique_ptr<CloudRequests> requests;
    bool serviceUnavailable = false;
    juce::String userName;
    juce::String currentFileName;
    juce::String fileText;
    CloudFileType fileType = CloudFileType::none;
    std::unique_ptr<CloudUploadForm> uploadForm;
    std::unique_ptr<CloudDownloadList> downloadList;
    std::unique_ptr<ThreadedHttp> uploadRequest;
    std::unique_ptr<BackgroundRequest> backgroundRequest;
    std::vector<ReservedNames> reservedNames;

    juce::CriticalSection replyLock;
    bool replyArrived = false;
    juce::String serviceReply;
    /** Why the network cannot be used at all, found by the check; empty when it can. */
    juce::String networkRefusal, checkedNetworkRefusal;

    JUCE_DECLARE_WEAK_REFERENCEABLE (CloudManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloudManager)
};
