#pragma once

#include "services/AsyncHttpStringGet.h"
#include "widgets/QvoCustomComboBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** In-app notifications: fetches, once per processor, the list of notifications from the
    service host, keeps those meant for this product and this operating system that the
    user has not opened yet, and shows them through a small bell with a badge of the
    unread count and a pop-up list. Opening an item launches its link in the web browser
    and records it as read in "notifications.bin" of the settings folder.

    Everything runs on the message thread; only the request's own thread does the
    transfer.
*/
class QvoNotificationSystem : public juce::Component
{
public:
    /** One notification of a reply. */
    struct NotificationEntry
    {
        int id = 0;
        juce::String date;
        juce::String text;
        juce::String link;
    };

    /** Starts the request at once, to the service host's notifications document, when a
        service host is set; with the installed default (or no host) nothing asks the
        network: there is no request, and the network library is not even loaded. */
    explicit QvoNotificationSystem (const juce::String& settingsFolder,
                                    const juce::String& serviceHost = {});
    ~QvoNotificationSystem() override;

    /** Reads a reply into unread and reports "OK", "KO" (not a notification list) or the
        request's error text through result. */
    void handleResponse (const juce::String& reply, const std::function<void (const juce::String&)>& result);
    /** Makes the pop-up when there is none, and refills it from unread; the editor calls
        it when it shows the bell (the list is a component, which needs the display). */
    void refresh();
    /** Opens the notification chosen in the pop-up and records it as read. */
    void openItem();
    /** Appends the ID to the read-IDs file. */
    void markRead (int id);

    void paint (juce::Graphics& g) override;

    /** The address of the notifications document on a service host; an empty host means
        the default one, which leads nowhere until a user sets the global setting
        "ServiceHost". */
    static juce::String endpointFor (const juce::String& serviceHost);

    /** The product code and the operating system name that a notification may name. */
    static constexpr const char* productCode = "ZW62";
    static constexpr const char* operatingSystemName = "Linux";

    /** The single line of the list once every notification has been read. */
    static constexpr const char* noNotificationsText = "No new notifications.";

    /** A reply holds at most this many entries that are looked at, and XML nested at most
        this deep; the service is not trusted to stay within reason by itself. */
    static constexpr int maxEntries = 256;
    static constexpr int maxNestingDepth = 32;
    /** The largest reply accepted, in bytes. */
    static constexpr int maxReplyBytes = 256 * 1024;

    //==============================================================================
    juce::String url;
    /** Called with the number of unread notifications after a good reply that holds
        any; empty until the processor sets it. */
    std::function<void (int)> onUnread;
    /** Called, on the message thread, with why the notifications cannot be fetched at all
        (the network library cannot be had); empty until the processor sets it. */
    std::function<void (const juce::String&)> onRefused;
    juce::File readIdsFile;
    juce::StringArray readIds;
    juce::Path bellIcon;
    /** The pop-up list of the unread texts (item IDs are the notifications' IDs; the
        single item "No new notifications." has ID 0); a click on it opens that
        notification. */
    std::unique_ptr<QvoCustomComboBox> popup;
    /** The one request; none while no service host is set. */
    std::unique_ptr<AsyncHttpStringGet> request;
    juce::Array<NotificationEntry> unread;
    float swingPhase = 0.0f;
    float swingSpeed = 0.0f;
    int listWidth = 0;

    /** Opens a notification's link; by default in the system's web browser, through
        xdg-open without a shell. Only web links reach it. */
    std::function<void (const juce::String&)> openLink;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvoNotificationSystem)
};
