#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** Steps through a list of items (text, ID, value) with every click, wrapping round at
    the end, and shows the current item's text beside a roller icon. */
class QvoRollerBox : public juce::Component
{
public:
    struct Item
    {
        juce::String text;
        int id = 0;
        juce::var value;
    };

    QvoRollerBox();
    ~QvoRollerBox() override;

    void addItem (const juce::String& text, int id, const juce::var& value);

    /** Selects the last item with that ID (nothing changes when none has it); calls nothing. */
    void setSelectedId (int id);

    /** Selects by position (ignored when out of range); calls nothing. */
    void setSelectedIndex (int index);

    void setBackgroundColour (juce::Colour colour);
    void setTextColour (juce::Colour colour);

    int getSelectedIndex() const noexcept { return currentIndex; }
    /** The current item's ID, 0 when there are no items. */
    int getSelectedId() const noexcept;
    const std::vector<Item>& getItems() const noexcept { return items; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    std::function<void (int)> onChange;

private:
    int dragTolerance = 2;
    std::vector<Item> items;
    bool pressed = false;
    juce::Path icon;
    int currentIndex = 0;
    juce::Colour backgroundColour { 0xFF000000 }, textColour { 0xFFFFFFFF };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvoRollerBox)
};
