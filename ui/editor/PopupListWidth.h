#pragma once

class QvoCustomComboBox;

/** How wide a pop-up list opens. A list anchored to a small box (an icon, the bell)
    would otherwise open as narrow as the box and cut every entry to nothing. */
namespace PopupListWidth
{
    /** The notification list: its measured text width (listWidth) and a margin, and never
        narrower than its entries need in the font the list opens with, nor than the line
        "No new notifications." that takes their place once all are read; at most the page
        less the bell's place at its left (40 + 32). 0 when listWidth is not positive (the
        list keeps the bell's width then). */
    int forNotifications (const QvoCustomComboBox& list, int listWidth, int pageWidth);

    /** Wide enough for the longest entry whole, in the font the list opens with, and never
        narrower than the box; at most what the page holds on the side the list opens to. */
    int forLongestEntry (const QvoCustomComboBox& box, int pageWidth);

    /** Sets forLongestEntry as the box's item width. */
    void fitToEntries (QvoCustomComboBox& box, int pageWidth);
}
