// Pop-up lists anchored to small boxes (the sub-preset icons, the manual's export icon,
// the notification bell) open wide enough for their entries, and stay on their page.

#include "EditorOnScreen.h"

#include "services/QvoNotificationSystem.h"
#include "support/TestOutput.h"
#include "widgets/QvoCustomComboBox.h"

#include <gtest/gtest.h>

using MapTableTest::EditorOnScreen;

namespace
{
/** Until what was posted has been delivered, the window has the focus (a list closes when
    it moves) and nothing fades. */
void settle (EditorOnScreen& e)
{
    MessagePump::drain (3);
    MessagePump::until ([&e] { return e.editor->getPeer()->isFocused(); });
    MessagePump::untilFadesEnd();
}

/** Until the list has opened and has slid to its full size. */
bool opens (QvoCustomComboBox& box)
{
    return MessagePump::until ([&box] { return box.isPopupOpen(); }) && MessagePump::untilFadesEnd();
}

/** Until the list has closed and its closing slide has ended. */
bool closes (QvoCustomComboBox& box)
{
    return MessagePump::until ([&box] { return ! box.isPopupOpen(); }) && MessagePump::untilFadesEnd();
}

QvoCustomComboBox* listOn (EditorOnScreen& e, const char* panelId, const char* listId)
{
    auto* panel = e.surface().getPanel (panelId);
    return dynamic_cast<QvoCustomComboBox*> (e.surface().findComponent (listId, panel, 0));
}

/** The width an item's label has for its text, less what its text needs. */
float roomLeft (QvoCustomComboBox::ClickableLabel& item)
{
    const int textWidth = item.getBorderSize().subtractedFrom (item.getLocalBounds()).getWidth();
    return (float) textWidth - item.getFont().getStringWidthFloat (item.getText());
}
}

TEST (PopupListWidths, IconListsOpenAsWideAsTheirLongestEntry)
{
    EditorOnScreen e;
    e.editor->storeNamedSubPreset ("Slow horn in a big stone church", "btn_SubPreset_Add_Rotary");

    struct Case { const char* panelId; const char* listId; const char* picture; };
    const Case cases[] {
        { "panel_edit_effects", "cmb_SubPreset_Rotary", "sub-preset-rotary-list.png" },
        { "panel_edit_effects", "cmb_SubPreset_Reverb", "sub-preset-reverb-list.png" },
        { "panel_help",         "cmb_Help_export",      "help-export-list.png" },
    };

    for (const auto& c : cases)
    {
        auto* box = listOn (e, c.panelId, c.listId);
        ASSERT_NE (box, nullptr) << c.listId;
        auto* page = box->getParentComponent();
        ASSERT_NE (page, nullptr);
        e.showPanel (c.panelId);
        settle (e);   // the page settles (the help page loads its text and takes the focus)

        e.click (*box);
        ASSERT_TRUE (opens (*box)) << c.listId;

        const auto bounds = box->getFinalPopupBounds();
        // Still open, at its full size, when the picture is taken.
        EXPECT_TRUE (box->isPopupOpen()) << c.listId;
        EXPECT_EQ (box->getListViewport().getBounds(), bounds) << c.listId;
        EXPECT_GT (bounds.getWidth(), 4 * box->getWidth()) << c.listId;
        EXPECT_GE (bounds.getX(), 0) << c.listId;
        EXPECT_LE (bounds.getRight(), page->getWidth()) << c.listId;

        ASSERT_GE (box->getNumItems(), 2) << c.listId;
        for (int i = 0; i < box->getNumItems(); ++i)
            EXPECT_GE (roomLeft (*box->getItem (i)), 0.0f) << c.listId << ": " << box->getItemText (i);

        TestOutput::writePng (e.editor->createComponentSnapshot (e.editor->getLocalBounds()), "ui", c.picture);
        box->hidePopup();
        EXPECT_TRUE (closes (*box)) << c.listId;
    }
}

TEST (PopupListWidths, NotificationListTakesTheMeasuredTextWidth)
{
    EditorOnScreen e;
    auto& bell = *e.processor->notificationSystem;
    bell.unread.add ({ 7, "2026-12-01", "A new factory bank of gospel and jazz registrations", "https://zw6.invalid/a" });
    bell.unread.add ({ 8, "2026-12-02", "Version 2.1 is ready", "https://zw6.invalid/b" });
    bell.refresh();
    ASSERT_GT (bell.listWidth, 200);
    e.processor->sendActionMessage ("ShowNotifications");
    settle (e);

    auto* page = e.surface().getTabs().getTabContentComponent (0);
    ASSERT_EQ (bell.popup->getParentComponent(), page);
    e.surface().getTabs().setCurrentTabIndex (0);
    settle (e);

    e.click (*bell.popup);
    ASSERT_TRUE (opens (*bell.popup));

    const auto bounds = bell.popup->getFinalPopupBounds();
    EXPECT_EQ (bounds.getWidth(), juce::jmin (bell.listWidth + 10, page->getWidth() - 40 - 32));
    EXPECT_EQ (bell.popup->getItem (0)->getHeight(), 32);
    EXPECT_LE (bounds.getRight(), page->getWidth());
    // The texts read over the page: the list has a ground of its own.
    EXPECT_TRUE (bell.popup->getListContainer().findColour (juce::ComboBox::backgroundColourId).isOpaque());
    TestOutput::writePng (e.editor->createComponentSnapshot (e.editor->getLocalBounds()), "ui", "notification-list.png");

    // A text wider than the page is held to the page less the bell's place.
    bell.popup->hidePopup();
    EXPECT_TRUE (closes (*bell.popup));
    bell.unread.add ({ 9, "2026-12-03", juce::String::repeatedString ("A very long notification text ", 8), "https://zw6.invalid/c" });
    bell.refresh();
    e.processor->sendActionMessage ("ShowNotifications");
    settle (e);
    e.click (*bell.popup);
    ASSERT_TRUE (opens (*bell.popup));
    EXPECT_EQ (bell.popup->getFinalPopupBounds().getWidth(), page->getWidth() - 72);
    bell.popup->hidePopup();
    EXPECT_TRUE (closes (*bell.popup));
}

TEST (PopupListWidths, EveryNotificationShowsItsWholeText)
{
    EditorOnScreen e;
    auto& bell = *e.processor->notificationSystem;
    juce::StringArray opened;
    bell.openLink = [&opened] (const juce::String& link) { opened.add (link); };
    auto* page = e.surface().getTabs().getTabContentComponent (0);
    ASSERT_NE (page, nullptr);
    e.surface().getTabs().setCurrentTabIndex (0);

    const auto openList = [&]
    {
        e.click (*bell.popup);
        return opens (*bell.popup) && bell.popup->isPopupOpen();
    };
    const auto waitUntilClosed = [&]
    {
        EXPECT_TRUE (closes (*bell.popup));
    };
    const auto closeList = [&]
    {
        // Only an open list is closed: a second close would take down the next opening.
        if (bell.popup->isPopupOpen())
            bell.popup->hidePopup();
        waitUntilClosed();
    };
    const auto expectWholeTexts = [&] (const juce::String& what)
    {
        ASSERT_GE (bell.popup->getNumItems(), 1) << what;
        for (int i = 0; i < bell.popup->getNumItems(); ++i)
            EXPECT_GE (roomLeft (*bell.popup->getItem (i)), 0.0f) << what << ": " << bell.popup->getItemText (i);
        EXPECT_LE (bell.popup->getFinalPopupBounds().getRight(), page->getWidth()) << what;
    };

    // Short texts as well as long ones: the list is measured in a larger font than its
    // items open with, but the items lose their indent and borders.
    const juce::StringArray lists[] {
        { "Tip", "A new factory bank of gospel and jazz registrations" },
        { "New bank!", "Version 2.1 is ready", "Gospel registrations" },
        { "New bank!" },
    };

    int id = 1;
    for (const auto& texts : lists)
    {
        bell.unread.clear();
        for (const auto& text : texts)
            bell.unread.add ({ id++, "2026-12-01", text, "https://zw6.invalid/" + juce::String (id) });
        bell.refresh();
        e.processor->sendActionMessage ("ShowNotifications");
        settle (e);

        ASSERT_TRUE (openList()) << texts.joinIntoString (", ");
        expectWholeTexts (texts.joinIntoString (", "));
        if (texts.size() == 3)
            TestOutput::writePng (e.editor->createComponentSnapshot (e.editor->getLocalBounds()), "ui", "notification-list-short.png");
        closeList();
    }

    // Reading them all, one click each, leaves the line that says so: it fits the list
    // as it was sized when shown.
    const int unread = bell.unread.size();
    for (int i = 0; i < unread; ++i)
    {
        ASSERT_TRUE (openList());
        e.click (*bell.popup->getItem (0));   // the list closes as the item opens
        waitUntilClosed();
    }
    EXPECT_EQ (opened.size(), unread);
    ASSERT_TRUE (openList());
    ASSERT_EQ (bell.popup->getNumItems(), 1);
    EXPECT_EQ (bell.popup->getItemText (0), juce::String ("No new notifications."));
    expectWholeTexts ("all read");
    TestOutput::writePng (e.editor->createComponentSnapshot (e.editor->getLocalBounds()), "ui", "notification-list-all-read.png");
    closeList();
}
