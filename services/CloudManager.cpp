/*
 * Drives the exchange overlay. The constructor builds the requests object, the upload form and the
 * download list, wires their callbacks to this manager and starts the service check on the
 * manager's own thread. The check's reply is stored under replyLock and taken in on the message
 * thread by applyServiceCheck, from the async update or when showUpload or showDownload wait for
 * it. Downloads and deletes run one at a time through a BackgroundRequest after a confirmation;
 * uploads go through the requests object, and their reply finds the manager through a weak
 * reference. Every outcome goes through message, which shows nothing without a dialog window.
 */
#include "services/CloudManager.h"

#include "services/DeviceIdentifier.h"
#include "services/MissingLibraries.h"
#include "widgets/QvoDialogWindow.h"
#include "widgets/TextFieldWithLabel.h"

namespace
{
    // The reply taken as failure: run gives it when the network is refused, and each download,
    // delete and upload reply is compared with it.
    const juce::String errorMarker = "***ERROR***";
}

// Uses this computer's identifier from DeviceIdentifier and the default deadline.
CloudManager::CloudManager (const juce::String& serviceHost)
    : CloudManager (serviceHost, DeviceIdentifier::make())
{
}

CloudManager::CloudManager (const juce::String& serviceHost, const juce::String& deviceId, int requestDeadlineMs)
    : juce::Thread ("QvoCloudManager")
{
    setOpaque (true);
    // Made first because the download list keeps a reference to it; declared before the list, it
    // is also destroyed after it.
    requests = std::make_unique<CloudRequests> (serviceHost, deviceId, requestDeadlineMs);

    uploadForm = std::make_unique<CloudUploadForm>();
    downloadList = std::make_unique<CloudDownloadList> (*requests, deviceId);
    addChildComponent (*uploadForm);
    addChildComponent (*downloadList);

    uploadForm->onClose = [this] { hide(); };
    uploadForm->onUpload = [this] (const juce::String& u, const juce::String& f, const juce::String& d) { upload (u, f, d); };

    downloadList->onClose = [this] { hide(); };
    downloadList->onDownload = [this] (int id, const juce::String& name) { confirmDownload (id, name); };
    downloadList->onDelete = [this] (int id) { confirmDelete (id); };
    downloadList->onError = [this] (const juce::String& text) { showError (text); };

    // The check starts at once, so its reply may already be in when the overlay is first opened.
    startThread();
}

CloudManager::~CloudManager()
{
    // A download or delete on its way is dropped; asking its thread to stop ends the
    // transfer.
    backgroundRequest.reset();
    // A check reply already queued is dropped, so handleAsyncUpdate never runs on a destroyed
    // manager.
    cancelPendingUpdate();
    // The check ends by its request's own time-out; a thread inside the network library
    // is never killed.
    stopThread (-1);
    // Clearing the weak references now makes dialog answers and upload replies that arrive later
    // find no manager, even while members are still being destroyed.
    masterReference.clear();
}

//==============================================================================
void CloudManager::run()
{
    const auto refusal = MissingLibraries::networkRefusal();
    // When the network cannot be used, no check is sent: the error marker is the reply and the
    // refusal text goes along for showManager to show.
    const auto reply = refusal.isEmpty() ? requests->checkService() : errorMarker;
    {
        const juce::ScopedLock sl (replyLock);
        serviceReply = reply;
        checkedNetworkRefusal = refusal;
        // replyArrived marks a reply not yet taken in, so the async update and a wait never both
        // apply the same reply.
        replyArrived = true;
    }
    triggerAsyncUpdate();
}

void CloudManager::handleAsyncUpdate()
{
    applyServiceCheck();
}

void CloudManager::applyServiceCheck()
{
    juce::String reply;
    {
        const juce::ScopedLock sl (replyLock);
        // Nothing new arrived, or it was already taken in: the state stays as it is.
        if (! replyArrived)
            return;
        replyArrived = false;
        reply = serviceReply;
        networkRefusal = checkedNetworkRefusal;
    }

    // A usable reply is the user name the service knows; anything else clears the name and sets
    // the kind to none, so upload refuses until a later check succeeds.
    if (CloudProtocol::isUsableServiceCheckReply (reply))
    {
        userName = reply;
        serviceUnavailable = false;
    }
    else
    {
        userName = {};
        fileType = CloudFileType::none;
        serviceUnavailable = true;
    }
}

void CloudManager::waitForServiceCheck()
{
    // A check that has not answered within the wait counts as an unavailable service
    // for this opening; its reply is still taken in when it comes.
    if (! waitForThreadToExit (serviceCheckWaitMs))
        serviceUnavailable = true;
    // Taken in at once, since the async update may not have run yet; a check still running leaves
    // replyArrived false and changes nothing here.
    applyServiceCheck();
}

//==============================================================================
void CloudManager::showUpload (CloudFileType type, const juce::String& suggestedName, const juce::String& text)
{
    // Waits on the message thread up to serviceCheckWaitMs, 5000 ms, and returns at once when the
    // check has already ended.
    waitForServiceCheck();
    fileType = type;
    currentFileName = suggestedName;
    fileText = text;

    downloadList->setVisible (false);
    uploadForm->getFileNameField().getTextEditor().setText (suggestedName, true);
    uploadForm->setVisible (true);
    showManager();
}

void CloudManager::showDownload (CloudFileType type)
{
    waitForServiceCheck();
    fileType = type;
    uploadForm->setVisible (false);
    downloadList->setVisible (true);
    // Each opening clears the old list and fetches this kind anew.
    downloadList->start (type);
    showManager();
}

void CloudManager::addReservedNames (const juce::StringArray& names, const juce::String& refusal)
{
    // Reserved names apply only to program uploads; upload compares the file name with each
    // group's names case-sensitively.
    reservedNames.push_back ({ (int) CloudFileType::program, names, refusal });
}

void CloudManager::showManager()
{
    setVisible (true);
    // Made visible at zero alpha first so the fade-in starts from transparent.
    setAlpha (0.0f);
    juce::Desktop::getInstance().getAnimator().fadeIn (this, 200);

    if (serviceUnavailable)
    {
        // Nothing may be sent until a new check finds the service.
        fileType = CloudFileType::none;
        // A network that cannot be used at all is no outage to wait out: the user is
        // told what is missing.
        message (QvoDialogWindow::message, "Cloud",
                 networkRefusal.isNotEmpty() ? networkRefusal : juce::String ("The Cloud service is temporarily unavailable.\nPlease retry later."),
                 [this] (bool) { hide(); });
        // An unavailable service starts a new check once the last one has ended, so a later
        // opening can find the service again.
        if (! isThreadRunning())
            startThread();
    }
    else if (userName.isNotEmpty())
    {
        // A name the service already knows is filled in and locked, so the form cannot send
        // another.
        auto& field = uploadForm->getUserNameField().getTextEditor();
        field.setText (userName, true);
        field.setReadOnly (true);
        field.setEnabled (false);
    }
}

void CloudManager::hide()
{
    // Hiding an overlay that is already hidden does nothing.
    if (isVisible())
    {
        juce::Desktop::getInstance().getAnimator().fadeOut (this, 200);
        setVisible (false);
    }
}

void CloudManager::message (int dialogType, const juce::String& title, const juce::String& text,
                            std::function<void (bool)> callback)
{
    // Without a dialog window nothing is shown and the callback is never called.
    if (dialogWindow == nullptr)
        return;

    // The dialog may answer after this manager was replaced: the answer then goes nowhere.
    juce::WeakReference<CloudManager> self (this);
    dialogWindow->showDialog (dialogType, title, text,
                              callback == nullptr ? std::function<void (bool)>()
                                                  : [self, callback] (bool ok) { if (self != nullptr) callback (ok); });
}

//==============================================================================
juce::String CloudManager::downloadQuestion (CloudFileType type)
{
    switch (type)
    {
        case CloudFileType::program:
            return "Download this Program? It will be held in a temporary memory. Use WRITE to keep it locally after download.";
        case CloudFileType::midiControllerMap:
            return "Download this Midi CC Map?\nYour current Midi CC Map will be replaced immediately.";
        case CloudFileType::midiNoteMap:
            return "Download this Midi Note Map?\nYour current Midi Note Map will be replaced immediately.";
        case CloudFileType::midiFile:
            return "Download this MidiFile?\nIt will be copied in your library. If a file with the same name is already there, it will be overwritten.";
        case CloudFileType::script:
            return "Download this Script?\nA new editor will open.";
        case CloudFileType::none:
        default:
            return "Are you sure you want to download this file from the Cloud?\nAny unsaved work will be lost and replaced with this new file.";
    }
}

void CloudManager::confirmDownload (int fileId, const juce::String&)
{
    // A press while a download or delete is on its way is ignored before any question is asked.
    if (isRequestPending())
        return;

    message (QvoDialogWindow::confirmation, "Download?", downloadQuestion (fileType), [this, fileId] (bool ok)
    {
        if (! ok)
            return;

        // The raw pointer to the requests object holds because the destructor resets
        // backgroundRequest, ending its thread, before requests is destroyed.
        startRequest ([requests = requests.get(), fileId] { return requests->download (fileId); },
                      [this] (const juce::String& reply)
        {
            // Anything but the error marker is the file's data: the overlay closes and
            // onDownloaded gets the kind set at the time the reply arrives.
            if (reply != errorMarker)
            {
                hide();
                if (onDownloaded)
                    onDownloaded (fileType, reply);
                return;
            }

            // After a failure, closing the message reloads the list.
            message (QvoDialogWindow::message, "Cloud", "There was an error while downloading the file. Please retry later.",
                     [this] (bool) { downloadList->start (fileType); });
        });
    });
}

void CloudManager::confirmDelete (int fileId)
{
    if (isRequestPending())
        return;

    message (QvoDialogWindow::confirmation, "Delete?", "Are you sure you want to delete this file?", [this, fileId] (bool ok)
    {
        if (! ok)
            return;

        startRequest ([requests = requests.get(), fileId] { return requests->remove (fileId); },
                      [this] (const juce::String& reply)
        {
            // A failed delete leaves the list as it was.
            if (reply != errorMarker)
                message (QvoDialogWindow::message, "Cloud", reply, [this] (bool) { downloadList->start (fileType); });
        });
    });
}

bool CloudManager::startRequest (std::function<juce::String()> request, std::function<void (const juce::String&)> completion)
{
    // A second press while a request is on its way waits for the first one's answer.
    if (isRequestPending())
        return false;

    // The request object owns the completion and is owned here: destroying the manager
    // drops a reply that has not arrived.
    backgroundRequest = std::make_unique<BackgroundRequest> (std::move (request), std::move (completion));
    return true;
}

void CloudManager::showError (const juce::String& text)
{
    // Closing an error message also closes the overlay.
    message (QvoDialogWindow::message, "Error", text, [this] (bool) { hide(); });
}

//==============================================================================
void CloudManager::upload (const juce::String& user, const juce::String& fileName, const juce::String& description)
{
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        focused->giveAwayKeyboardFocus();

    auto refuse = [this] (const juce::String& text) { message (QvoDialogWindow::selfClosingMessage, "Error", text, nullptr); };

    // The checks run in this order and only the first failure is shown; e.g. user "abc" is refused
    // for length before the file name is looked at, and a 9-character description is refused
    // though not empty.
    if (user.isEmpty())                     return refuse ("Please enter a User Name.");
    if (user.length() < 4)                  return refuse ("Please enter at least 4 characters for the User Name.");
    if (fileName.isEmpty())                 return refuse ("Please enter a File Name.");
    if (fileName.length() < 4)              return refuse ("Please enter at least 4 characters for the File Name.");
    if (description.length() < 10)         return refuse ("Please enter at least 10 characters for the Description.");
    // No kind or no text means the service check failed or the last upload succeeded, since both
    // clear them; showUpload sets them again.
    if (fileType == CloudFileType::none || fileText.isEmpty())
        return refuse ("The Cloud service is momentarily unavailable.");

    for (const auto& group : reservedNames)
        if (group.fileType == (int) fileType && group.names.contains (fileName, false))
            return refuse (group.refusal);

    // A new request replaces (and so cancels) the one before.
    uploadRequest = requests->upload (user, fileType, fileName, description, fileText,
                                      [self = juce::WeakReference<CloudManager> (this), user] (const juce::String& reply)
    {
        auto* manager = self.get();
        if (manager == nullptr)
            return;

        if (reply == errorMarker)
        {
            manager->message (QvoDialogWindow::selfClosingMessage, "Error",
                              "There was an error while uploading your file. Please retry later.", nullptr);
            return;
        }

        // On success the user name is kept, and the kind and text are cleared so the same file is
        // not sent again until showUpload gives a new one.
        manager->userName = user;
        manager->fileType = CloudFileType::none;
        manager->fileText = {};
        manager->uploadForm->getFileNameField().getTextEditor().setText ({}, true);
        manager->uploadForm->getDescriptionField().getTextEditor().setText ({}, true);
        // The raw manager pointer is used only inside message's wrapper, which checks the weak
        // reference before calling it.
        manager->message (QvoDialogWindow::message, "Cloud", reply, [manager] (bool) { manager->hide(); });
    });
}

//==============================================================================
void CloudManager::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void CloudManager::resized()
{
    // Each child keeps its position and takes the manager's full size.
    uploadForm->setBounds (uploadForm->getX(), uploadForm->getY(), getWidth(), getHeight());
    downloadList->setBounds (downloadList->getX(), downloadList->getY(), getWidth(), getHeight());
}
