#include "services/QvoNotificationSystem.h"

#include "core/ControlTable.h"
#include "services/BellIcon.h"
#include "services/ServiceHost.h"
#include "core/files/UserFiles.h"
#include "services/WebLink.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr const char* readIdsFileName = "notifications.bin";
/** Far more read IDs than a user ever collects; a larger file (or a device) is not read. */
constexpr juce::int64 maxReadIdsBytes = 1024 * 1024;

int textWidth (const juce::String& text)
{
    return (int) std::ceil (juce::Font (24.0f, juce::Font::plain).getStringWidthFloat (text));
}
}

juce::String QvoNotificationSystem::endpointFor (const juce::String& serviceHost)
{
    auto host = serviceHost.trim();
    if (host.isEmpty())
        host = defaultServiceHost;
    while (host.endsWithChar ('/'))
        host = host.dropLastCharacters (1);
    return host + "/check_notifications.asp";
}

QvoNotificationSystem::QvoNotificationSystem (const juce::String& settingsFolder, const juce::String& serviceHost)
{
    url = endpointFor (serviceHost);
    readIdsFile = juce::File (settingsFolder).getChildFile (readIdsFileName);

    bellIcon = makeBellIcon();

    // The framework's own browser launch goes through a shell on this platform.
    openLink = [] (const juce::String& link) { WebLink::openInBrowser (link); };

    // The list is made when the editor shows the bell (refresh), not with the reply: a
    // list box and the measuring of its texts bring up the desktop, and with it a
    // connection to the display, which an instance that no one shows (a host's scan, a
    // render without an editor) must not open.

    // Until a user names a service host, the address leads nowhere: asking it would load
    // the network library and look up a name that can never resolve, in every process
    // that makes an instance (a host that only renders, a scanner).
    if (! ServiceHost::isSet (serviceHost))
        return;

    request = std::make_unique<AsyncHttpStringGet> (url, [this] (const juce::String& reply)
    {
        handleResponse (reply, [this] (const juce::String& outcome)
        {
            // Failures of the service stay silent: the bell simply does not appear. A
            // network that cannot be used at all is told, once.
            if (outcome.startsWith (AsyncHttpStringGet::refusedPrefix))
            {
                if (onRefused != nullptr)
                    onRefused (outcome.substring ((int) std::strlen (AsyncHttpStringGet::refusedPrefix)));
                return;
            }
            if (outcome == "OK" && ! unread.isEmpty() && onUnread != nullptr)
                onUnread (unread.size());
        });
    });
}

QvoNotificationSystem::~QvoNotificationSystem()
{
    unread.clear();
    request.reset();
    popup.reset();
}

//==============================================================================
void QvoNotificationSystem::handleResponse (const juce::String& reply,
                                            const std::function<void (const juce::String&)>& result)
{
    const auto report = [&result] (const juce::String& text)
    {
        if (result != nullptr)
            result (text);
    };

    if (reply.startsWith ("Error"))
    {
        report (reply);
        return;
    }

    if (reply.getNumBytesAsUTF8() > (size_t) maxReplyBytes || UserFiles::xmlNestingDepth (reply) > maxNestingDepth)
    {
        report ("KO");
        return;
    }

    const auto root = UserFiles::parseXml (reply);
    if (root == nullptr || ! root->hasTagName ("Notifications"))
    {
        report ("KO");
        return;
    }

    readIds.clear();
    if (readIdsFile.existsAsFile())
    {
        juce::String text;
        UserFiles::readText (readIdsFile, text, maxReadIdsBytes);
        if (text.isNotEmpty())
            readIds = juce::StringArray::fromTokens (text, ",", {});
    }

    const auto alreadyRead = [this] (int id)
    {
        for (auto& r : readIds)
            if (r.getIntValue() == id)
                return true;
        return false;
    };

    unread.clear();
    int examined = 0;

    for (auto* entry : root->getChildWithTagNameIterator ("Entry"))
    {
        if (++examined > maxEntries)
            break;

        const auto product = entry->getStringAttribute ("Product_Code");
        if (product.isNotEmpty() && product != productCode)
            continue;

        const auto system = entry->getStringAttribute ("OS_Name");
        if (system.isNotEmpty() && ! system.contains (operatingSystemName))
            continue;

        const int id = entry->getIntAttribute ("ID", 0);
        if (alreadyRead (id))
            continue;

        unread.add ({ id,
                      entry->getStringAttribute ("Date_Time_Created"),
                      entry->getAllSubText(),
                      entry->getStringAttribute ("Link") });
    }

    report ("OK");
}

void QvoNotificationSystem::refresh()
{
    if (popup == nullptr)
        popup = std::make_unique<QvoCustomComboBox> (100, false, true);

    popup->clear();
    popup->onChange = nullptr;

    if (unread.isEmpty())
    {
        // The single line "No new notifications." chooses nothing.
        popup->addItem (noNotificationsText, 0);
        popup->setTitle ("There aren't any new notifications");
        listWidth = textWidth (noNotificationsText);
        return;
    }

    popup->setTitle ("There are unread notifications");
    listWidth = 0;

    for (auto& entry : unread)
    {
        listWidth = juce::jmax (listWidth, textWidth (entry.text));
        popup->addItem (entry.text, entry.id);
    }

    popup->onChange = [this] { openItem(); };
}

void QvoNotificationSystem::openItem()
{
    const int id = popup->getSelectedId();

    int first = -1;
    for (int i = 0; i < unread.size(); ++i)
    {
        if (unread.getReference (i).id == id)
        {
            first = i;
            break;
        }
    }
    if (first < 0)
        return;

    const auto entry = unread[first];

    // Links come from the network: only web addresses are handed to the browser, never a
    // local file, a program or an option.
    if (WebLink::isWebLink (entry.link) && openLink != nullptr)
        openLink (entry.link);

    markRead (id);

    unread.remove (first);
    refresh();
    repaint();
}

void QvoNotificationSystem::markRead (int id)
{
    juce::String text;

    if (readIdsFile.existsAsFile())
    {
        UserFiles::readText (readIdsFile, text, maxReadIdsBytes);
        text = text.isNotEmpty() ? text + "," + juce::String (id) : juce::String (id);
    }
    else
    {
        if (! readIdsFile.getParentDirectory().createDirectory())
            return;
        text = juce::String (id);
    }

    // Written aside and then moved over the old file, so a failed write never leaves a
    // damaged list behind.
    UserFiles::replaceWithData (readIdsFile, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

//==============================================================================
void QvoNotificationSystem::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();

    g.setColour (juce::Colour (0xffa0a0a0));

    const auto area = juce::Rectangle<float> (2.0f, 2.0f, (float) w - 4.0f, (float) h - 4.0f);
    if (! area.isEmpty() && ! bellIcon.isEmpty())
        bellIcon.applyTransform (bellIcon.getTransformToScaleToFit (area, true));

    if (swingSpeed > 0.01f)
    {
        // The bell hangs from its top centre and swings there.
        const auto swing = juce::AffineTransform::rotation (0.2f * std::sin (swingPhase), (float) w / 2.0f, 0.0f);
        g.strokePath (bellIcon, juce::PathStrokeType (2.0f), swing);
        swingPhase -= swingSpeed;
        swingSpeed -= 0.01f;
        repaint();
        return;
    }

    g.strokePath (bellIcon, juce::PathStrokeType (2.0f));

    if (! unread.isEmpty())
    {
        const auto badge = juce::Rectangle<int> (w / 2, 0, w / 2, h / 2);
        g.setColour (juce::Colour (0xffff0000));
        g.fillEllipse (badge.toFloat());

        g.setColour (juce::Colours::white);
        g.setFont (juce::Font ((float) (h / 2 - 2), juce::Font::bold));
        g.drawText (juce::String (unread.size()), badge, juce::Justification::centred, true);
    }
}
