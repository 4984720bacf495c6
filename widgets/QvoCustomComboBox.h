#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A flat drop-down list: a box showing the current text and a chevron, whose list opens
    animated below (or above) the box inside the box's parent. Items have an ID and a
    text; the text "-" is a separator. In menu mode the box draws nothing and anchors a
    pop-up list. */
class QvoCustomComboBox : public juce::Component,
                          private juce::KeyListener,
                          private juce::FocusChangeListener
{
public:
    class ClickableLabel : public juce::Label
    {
    public:
        ClickableLabel (const juce::String& text, int id);
        ~ClickableLabel() override;

        void mouseEnter (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

        int itemId = 0;
        bool selected = false;
        bool separator = false;
        std::function<void (int)> onItemClicked;
    };

    class ListContainerComponent : public juce::Component
    {
    public:
        ListContainerComponent();
        ~ListContainerComponent() override;
        void paint (juce::Graphics& g) override;

        int markY = 0;
        juce::Path markPath;
    };

    class ViewportWithOverlay : public juce::Viewport
    {
    public:
        void paintOverChildren (juce::Graphics& g) override;
    };

    QvoCustomComboBox (int animationTimeMs, bool drawArrow, bool menuMode);
    ~QvoCustomComboBox() override;

    /** Text colour 0 means the box's own text colour; the text "-" makes a separator. */
    void addItem (const juce::String& text, int id, juce::Colour textColour = juce::Colour());
    void clear();
    /** Marks every item with that ID and shows the last one's text; calls nothing. */
    void setSelectedId (int id);
    /** Shows a text without touching the selection. */
    void setText (const juce::String& text);
    void setItemHeight (int height);
    void setItemWidth (int width);
    void setForceOpenBelow (bool forceBelow);
    void setFont (const juce::Font& font);
    juce::String getItemText (int position) const;

    void showPopup();
    void hidePopup();

    int getSelectedId() const noexcept { return selectedId; }
    const juce::String& getText() const noexcept { return currentText; }
    int getNumItems() const noexcept { return items.size(); }
    ClickableLabel* getItem (int position) const noexcept { return items[position]; }
    bool isPopupOpen() const noexcept { return popupOpen; }
    bool opensAbove() const noexcept { return openedAbove; }
    ViewportWithOverlay& getListViewport() noexcept { return viewport; }
    ListContainerComponent& getListContainer() noexcept { return listContainer; }
    juce::Rectangle<int> getFinalPopupBounds() const noexcept { return finalBounds; }
    /** The height each item opens with: the set item height, else the box's height. */
    int getOpenItemHeight() const noexcept { return itemHeight > 0 ? itemHeight : getHeight(); }
    /** The gap at the left of every item, where the selection mark goes. */
    static constexpr int itemIndent = 20;
    const juce::Font& getFont() const noexcept { return font; }

    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    using juce::Component::keyPressed;

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void colourChanged() override;

    std::function<void()> onChange;

private:
    void globalFocusChanged (juce::Component* focused) override;
    void itemChosen (int id);
    bool isPartOfList (const juce::Component* c) const;

    bool popupOpen = false, openedAbove = false, forceOpenBelow = false;
    /** Counts openings and closings: a delayed end of one that another has followed does nothing. */
    juce::uint32 popupGeneration = 0;
    bool closing = false;
    ListContainerComponent listContainer;
    ViewportWithOverlay viewport;
    int selectedId = 0;
    juce::OwnedArray<ClickableLabel> items;
    juce::Font font;
    int animationTime = 150;
    bool drawArrow = true, menuMode = false;
    int itemHeight = 0, popupWidth = 0;
    juce::String currentText;
    juce::Rectangle<int> finalBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvoCustomComboBox)
};
