#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A full-window menu: a dimming (or blurred) cover over the surface and a panel with a
    title bar and a column of items that slides in from the left edge. A click on an item
    chooses it; a click anywhere else or Escape closes the menu without a choice. The
    choice is reported through onItemSelected once the panel has slid out. */
class QvoSlideMenu : public juce::Component,
                     private juce::KeyListener,
                     private juce::ChangeListener
{
public:
    class MenuPanel : public juce::Component
    {
    public:
        ~MenuPanel() override;
        void paint (juce::Graphics& g) override;

        int itemHeight = 30;
        juce::Colour colour;
        juce::String title;
    };

    class BackgroundCover : public juce::Component
    {
    public:
        ~BackgroundCover() override;

        /** Stores the flag; with blur, takes a picture of the component, blurs it and
            darkens it, to be shown instead of the plain dimming. */
        void setBlurred (juce::Component* componentBehind, bool blur);
        void paint (juce::Graphics& g) override;

        const juce::Image& getSnapshot() const noexcept { return snapshot; }
        bool isBlurred() const noexcept { return blurred; }

    private:
        juce::Image snapshot;
        bool blurred = false;
    };

    class MenuLabel : public juce::Label
    {
    public:
        MenuLabel (const juce::String& text, const juce::String& shortcut);
        ~MenuLabel() override;
        void paintOverChildren (juce::Graphics& g) override;

        juce::String shortcutText;
    };

    class MenuSeparator : public juce::Label
    {
    public:
        MenuSeparator (const juce::String& text, juce::Colour colour);
        ~MenuSeparator() override;
        void paintOverChildren (juce::Graphics& g) override;

        juce::Colour lineColour;
    };

    QvoSlideMenu (int width, int height, const juce::String& title, bool useBlur);
    ~QvoSlideMenu() override;

    void setPanelSize (int width, int height);
    /** Item height and the spacing between items in percent of it (0..50). */
    void setItemLayout (int itemHeight, int spacingPercent);
    void setAnimationTime (int milliseconds);
    using juce::Component::setColour;
    void setColour (juce::Colour colour);
    /** Text "-" adds a separator line; a text beginning with "-" ("-Banks") a separator
        titled with the rest of the text. */
    void addItem (const juce::String& text, int id, const juce::String& shortcut);

    void showMenu();
    void hideMenu();

    int getResult() const noexcept { return result; }
    int getItemSpacing() const noexcept { return itemSpacing; }
    int getItemHeight() const noexcept { return itemHeight; }
    int getAnimationTime() const noexcept { return animationTime; }
    MenuPanel& getPanel() noexcept { return panel; }
    BackgroundCover& getCover() noexcept { return cover; }
    juce::Label* getItem (int index) const noexcept { return items[index]; }
    int getNumItems() const noexcept { return items.size(); }
    juce::Rectangle<int> getShownPanelBounds() const noexcept { return shownBounds; }
    juce::Rectangle<int> getHiddenPanelBounds() const noexcept { return hiddenBounds; }
    bool isAnimating() const noexcept { return animator.isAnimating(); }

    /** Escape without modifiers closes the menu; every key is taken. */
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    using juce::Component::keyPressed;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void resized() override;

    std::function<void (int)> onItemSelected;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    MenuPanel panel;
    BackgroundCover cover;
    juce::OwnedArray<juce::Label> items;
    juce::Colour colour;
    juce::Rectangle<int> hiddenBounds, shownBounds;
    int itemHeight = 30, panelWidth = 200, panelHeight = 0, itemSpacing = 0;
    int animationTime = 250;
    bool useBlur = false;
    int result = -1;
    juce::ComponentAnimator animator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvoSlideMenu)
};
