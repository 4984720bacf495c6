#pragma once

#include "services/CloudRequests.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class QvoTableList;
class SingleFrameImgButton;

/** The exchange's list of files of one kind: fetched on a thread of its own, shown as a
    table of name, uploader and date, with the details of the selected file and buttons to
    download it or, for a file sent from this computer, delete it. What the buttons ask
    for is carried out by the owner through the callbacks. */
class CloudDownloadList : public juce::Component,
                          public juce::Thread,
                          public juce::ActionBroadcaster,
                          public juce::ActionListener
{
public:
    CloudDownloadList (const CloudRequests& requests, const juce::String& deviceId);
    ~CloudDownloadList() override;

    std::function<void (int fileId)> onDelete;
    std::function<void (int fileId, const juce::String& fileName)> onDownload;
    std::function<void()> onClose;
    std::function<void (const juce::String& text)> onError;

    /** Clears the shown list and fetches the one of this kind in the background. */
    void start (CloudFileType type);

    /** Selects a row as a click on it would (out-of-range rows do nothing). */
    void selectRow (int row);
    void requestDownload();
    void requestDelete();

    CloudFileType getFileType() const noexcept { return fileType; }
    int getSelectedFileId() const noexcept { return selectedFileId; }
    const juce::String& getSelectedFileName() const noexcept { return selectedFileName; }
    const juce::Array<CloudFileEntry>& getEntries() const noexcept { return entries; }
    juce::String getCellText (int columnId, int row) const;

    QvoTableList& getTable() noexcept { return *table; }
    SingleFrameImgButton& getDownloadButton() noexcept { return *downloadButton; }
    SingleFrameImgButton& getDeleteButton() noexcept { return *deleteButton; }
    SingleFrameImgButton& getCloseButton() noexcept { return *closeButton; }
    juce::Label& getDetailsLabel() noexcept { return *detailsLabel; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void run() override;
    void actionListenerCallback (const juce::String& reply) override;

    static constexpr const char* waitingText = "Contacting the server, please wait...";
    static constexpr const char* unavailableText =
        "The Cloud service is temporarily unavailable or there are no files of this type to download yet.\nPlease retry later.";

private:
    const CloudRequests& requests;
    std::unique_ptr<QvoTableList> table;
    std::unique_ptr<SingleFrameImgButton> downloadButton, closeButton, deleteButton;
    std::unique_ptr<juce::Label> detailsLabel;
    CloudFileType fileType = CloudFileType::none;
    juce::String ownDeviceId;
    int selectedFileId = 0;
    juce::String selectedFileName;
    juce::Array<CloudFileEntry> entries;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloudDownloadList)
};
