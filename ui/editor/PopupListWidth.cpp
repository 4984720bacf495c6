#include "ui/editor/PopupListWidth.h"

#include "services/QvoNotificationSystem.h"
#include "widgets/QvoCustomComboBox.h"

#include <cmath>

namespace PopupListWidth
{
    namespace
    {
        // The bell stands 40 pixels in and is 32 wide; the list opens from there.
        constexpr int bellPlace = 40 + 32;
        constexpr int notificationMargin = 10;
        // Each item is a label with 5 pixels of border at either side; a little slack
        // besides keeps the longest entry clear of the label's ellipsis.
        constexpr int labelBorders = 10 + 8;

        /** The width that shows these texts whole as items of the box. */
        int widthForTexts (const QvoCustomComboBox& box, const juce::StringArray& texts)
        {
            // The same font the list gives its items when it opens.
            const juce::Font font ((float) (box.getOpenItemHeight() - 10), juce::Font::plain);

            float longest = 0.0f;
            for (const auto& text : texts)
                longest = juce::jmax (longest, font.getStringWidthFloat (text));

            return QvoCustomComboBox::itemIndent + labelBorders + (int) std::ceil (longest);
        }

        juce::StringArray itemTexts (const QvoCustomComboBox& box)
        {
            juce::StringArray texts;
            for (int i = 0; i < box.getNumItems(); ++i)
                texts.add (box.getItemText (i));
            return texts;
        }
    }

    int forNotifications (const QvoCustomComboBox& list, int listWidth, int pageWidth)
    {
        if (listWidth <= 0)
            return 0;

        // listWidth is measured in a larger font than the items open with, but the items
        // lose their indent and borders: a short text would end in an ellipsis with the
        // margin alone. The list is sized once per showing, while reading its entries
        // leaves the one line that says there are none left: that line fits too.
        auto texts = itemTexts (list);
        texts.add (QvoNotificationSystem::noNotificationsText);

        const int wanted = juce::jmax (listWidth + notificationMargin, widthForTexts (list, texts));
        return juce::jmin (wanted, pageWidth - bellPlace);
    }

    int forLongestEntry (const QvoCustomComboBox& box, int pageWidth)
    {
        const int wanted = widthForTexts (box, itemTexts (box));

        // The list opens to the right of the box, or to its left when it does not fit there.
        const int room = juce::jmax (pageWidth - box.getX(), box.getX());
        return juce::jmax (box.getWidth(), juce::jmin (wanted, room));
    }

    void fitToEntries (QvoCustomComboBox& box, int pageWidth)
    {
        box.setItemWidth (forLongestEntry (box, pageWidth));
    }
}
