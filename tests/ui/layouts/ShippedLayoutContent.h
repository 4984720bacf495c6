#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** What the shipped layouts must contain for the editor, the sub-windows and the control
    handler to find their controls: panels, control IDs with their types, items, columns
    and restrictions. The geometry is free and is checked separately. */
namespace ShippedLayoutContent
{
    struct PanelRow
    {
        const char* id;
        const char* tabName;
        const char* colour;
        const char* background;       // "" when the panel has no background image
        const char* specialFunction;  // "" for ordinary panels
    };

    /** One or more control IDs of one type on one panel (IDs separated by blanks). */
    struct ControlRow
    {
        const char* panel;
        const char* type;
        juce::String ids;
    };

    struct ItemRow
    {
        const char* id;
        std::vector<std::pair<int, juce::String>> items;   // ID 0 for separators
    };

    struct ColumnRow
    {
        const char* id;
        std::vector<std::pair<juce::String, int>> columns; // title, width
    };

    struct RestrictionRow
    {
        const char* panel;
        const char* id;      // "" for an element without ID, found by its type
        const char* type;
        const char* showIf;  // nullptr: no ShowIf
        const char* hideIf;  // nullptr: no HideIf
    };

    const std::vector<PanelRow>& mainPanels();
    std::vector<ControlRow> mainControls();
    const std::vector<ItemRow>& mainItems();
    const std::vector<ColumnRow>& mainColumns();
    const std::vector<RestrictionRow>& mainRestrictions();

    std::vector<ControlRow> keyboardControls();
    std::vector<ControlRow> remoteInputControls();

    /** Host parameters that no widget shows under their own ID, each with the widgets
        through which the user reaches it. */
    struct ReachedThrough
    {
        const char* parameter;
        juce::String widgets;
    };
    const std::vector<ReachedThrough>& parametersReachedThroughOtherWidgets();
}
