/*
 * Fetches the exchange's list of one kind of file on its own thread and shows it. start() clears
 * the view and runs the thread, run() sends the reply of listFiles as an action message, and the
 * action callback on the message thread parses it into entries and fills the table. Selecting a
 * row fills the details label and shows the download button, plus the delete button when the row's
 * device identifier matches this computer's. Download and delete only call the owner's callbacks;
 * the owner does the work.
 */
#include "services/CloudDownloadList.h"

#include "services/ExchangeIcon.h"
#include "widgets/QvoTableList.h"
#include "widgets/SingleFrameImgButton.h"

CloudDownloadList::CloudDownloadList (const CloudRequests& r, const juce::String& deviceId)
    : juce::Thread ("QvoCloudDownloadThread"), requests (r)
{
    // Paint fills the whole area black, so the component can be marked opaque.
    setOpaque (true);
    // The thread's reply comes back through this object's own action messages, which reach
    // actionListenerCallback on the message thread.
    addActionListener (this);

    // Only the identifier's text counts when rows are matched to this computer.
    ownDeviceId = deviceId.removeCharacters ("\r\n").trim();

    table = std::make_unique<QvoTableList>();
    table->setMobileStyle (true);
    table->setRowHeight (32);
    table->setHeaderHeight (20);
    table->setSelectionMode (1);
    table->setReadOnly (true);
    table->addColumn ("File Name", 500, false, {}, true);
    table->addColumn ("User", 250, false, {}, true);
    table->addColumn ("Date", 200, false, {}, true);
    // getCellText maps column ids 1, 2 and 3 to file name, user and date.
    table->getCellText = [this] (int columnId, int row) { return getCellText (columnId, row); };
    table->onSelectionChanged = [this] (int row) { selectRow (row); };
    // The table reports double-clicks on the name column only.
    table->onRowDoubleClicked = [this] (int) { requestDownload(); };
    table->getTableListBox().setModel (table.get());
    // The table stays hidden until a usable reply arrives; until then paint shows the waiting
    // text.
    addChildComponent (*table);

    downloadButton = std::make_unique<SingleFrameImgButton> (loadExchangeIcon ("download_w128.png"), 1.0f);
    downloadButton->onClick = [this] (const juce::MouseEvent&) { requestDownload(); };
    addChildComponent (*downloadButton);

    deleteButton = std::make_unique<SingleFrameImgButton> (loadExchangeIcon ("delete_w128.png"), 1.0f);
    deleteButton->onClick = [this] (const juce::MouseEvent&) { requestDelete(); };
    addChildComponent (*deleteButton);

    closeButton = std::make_unique<SingleFrameImgButton> (loadExchangeIcon ("cancel_w128.png"), 1.0f);
    closeButton->setAlpha (0.75f);
    closeButton->onClick = [this] (const juce::MouseEvent&) { if (onClose) onClose(); };
    addAndMakeVisible (*closeButton);

    detailsLabel = std::make_unique<juce::Label>();
    detailsLabel->setFont (juce::Font (14.0f));
    detailsLabel->setColour (juce::Label::textColourId, juce::Colour (208, 208, 208));
    detailsLabel->setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (*detailsLabel);
}

CloudDownloadList::~CloudDownloadList()
{
    removeActionListener (this);
    // The request ends by its own time-out; the thread is never killed inside it.
    stopThread (-1);
    // The model is detached before the table is destroyed, so the list box no longer calls back
    // into this object.
    table->getTableListBox().setModel (nullptr);
}

void CloudDownloadList::start (CloudFileType type)
{
    // Until the new reply arrives, nothing is selected and no button is shown, so nothing from the
    // old list can be downloaded or deleted.
    detailsLabel->setText ({}, juce::dontSendNotification);
    table->setVisible (false);
    deleteButton->setVisible (false);
    downloadButton->setVisible (false);
    fileType = type;
    selectedFileId = 0;
    selectedFileName = {};

    // A reload may come while the last request still ends; wait for it rather than lose
    // the new request.
    stopThread (-1);
    startThread();
    repaint();
}

void CloudDownloadList::run()
{
    // Runs on the worker thread; the reply of listFiles goes to the message thread as the action
    // message.
    sendActionMessage (requests.listFiles (fileType));
}

void CloudDownloadList::actionListenerCallback (const juce::String& reply)
{
    // The earlier list and selection are cleared first, so an error reply also leaves nothing
    // selected.
    entries.clear();
    selectedFileId = 0;
    selectedFileName = {};

    // An empty reply and the error marker both count as failure: the table gets no rows and stays
    // hidden, and the owner shows the unavailable text.
    if (reply.isEmpty() || reply == "***ERROR***")
    {
        table->setNumRows (0);
        if (onError)
            onError (unavailableText);
        return;
    }

    bool isFileList = false;
    // parseFileList sets isFileList; only then is the prompt shown, otherwise the label keeps the
    // empty text start() gave it.
    entries = CloudProtocol::parseFileList (reply, isFileList);
    table->setNumRows (entries.size());
    // No row stays highlighted from the previous list, matching the cleared selection above.
    table->getTableListBox().deselectAllRows();
    table->getTableListBox().updateContent();
    table->repaint();

    if (isFileList)
        detailsLabel->setText ("Select a file to download.", juce::dontSendNotification);

    table->setVisible (true);
}

juce::String CloudDownloadList::getCellText (int columnId, int row) const
{
    // Out-of-range rows give empty text.
    if (! juce::isPositiveAndBelow (row, entries.size()))
        return {};

    const auto& entry = entries.getReference (row);
    switch (columnId)
    {
        case 1: return entry.fileName;
        case 2: return entry.userName;
        case 3: return CloudProtocol::dateText (entry.date);
        default: return {};
    }
}

void CloudDownloadList::selectRow (int row)
{
    if (! juce::isPositiveAndBelow (row, entries.size()))
        return;

    const auto& entry = entries.getReference (row);
    // Delete is offered only when the row's device identifier equals this computer's, which the
    // constructor trimmed and stripped of line breaks; e.g. an identifier "abc\n" matches a row
    // whose identifier is "abc".
    deleteButton->setVisible (entry.deviceId == ownDeviceId);
    downloadButton->setVisible (true);
    selectedFileId = entry.id;
    selectedFileName = entry.fileName;
    detailsLabel->setText ("File Name: " + entry.fileName + "\nDescription: " + entry.fileNotes
                               + "\nUploaded on: " + CloudProtocol::dateText (entry.date) + " by " + entry.userName,
                           juce::dontSendNotification);
}

void CloudDownloadList::requestDownload()
{
    // Nothing is asked for before a row is chosen.
    if (selectedFileName.isNotEmpty() || selectedFileId != 0)
        if (onDownload)
            onDownload (selectedFileId, selectedFileName);
}

void CloudDownloadList::requestDelete()
{
    // The button's visibility repeats the ownership test from selectRow, so a delete called
    // directly still needs a file from this computer.
    if (selectedFileId != 0 && deleteButton->isVisible() && onDelete)
        onDelete (selectedFileId);
}

void CloudDownloadList::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (26.0f));
    // The waiting text shows while the table is hidden.
    g.drawText (waitingText, getLocalBounds(), juce::Justification::centred, false);
}

void CloudDownloadList::resized()
{
    const int w = getWidth(), h = getHeight();
    // The table leaves a 60-pixel strip on the right and at the bottom; jmax keeps sizes
    // non-negative for a small component. For 800 x 600: table 740 x 540, label at y 545 and 610
    // wide, delete at x 620, download at 680, close at 755.
    table->setBounds (0, 0, juce::jmax (0, w - 60), juce::jmax (0, h - 60));
    detailsLabel->setBounds (5, h - 55, juce::jmax (0, w - 190), 50);
    deleteButton->setBounds (w - 180, h - 55, 50, 50);
    downloadButton->setBounds (w - 120, h - 55, 50, 50);
    closeButton->setBounds (w - 45, 5, 40, 40);
}
