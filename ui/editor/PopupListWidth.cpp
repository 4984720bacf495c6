#include "ui/editor/PopupListWidth.h"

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
    }

    int forNotifications (int listWidth, int pageWidth)
    {
        if (listWidth <= 0)
            return 0;

        return juce::jmin (listWidth + notificationMargin, pageWidth - bellPlace);
    }

    int forLongestEntry (const QvoCustomComboBox& box, int pageWidth)
    {
        // The same font the list gives its items when it opens.
        const juce::Font font ((float) (box.getOpenItemHeight() - 10), juce::Font::plain);

        float longest = 0.0f;
        for (int i = 0; i < box.getNumItems(); ++i)
            longest = juce::jmax (longest, font.getStringWidthFloat (box.getItemText (i)));

        const int wanted = QvoCustomComboBox::itemIndent + labelBorders + (int) std::ceil (longest);

        // The list opens to the right of the box, or to its left when it does not fit there.
        const int room = juce::jmax (pageWidth - box.getX(), box.getX());
        return juce::jmax (box.getWidth(), juce::jmin (wanted, room));
    }

    void fitToEntries (QvoCustomComboBox& box, int pageWidth)
    {
        box.setItemWidth (forLongestEntry (box, pageWidth));
    }
}
