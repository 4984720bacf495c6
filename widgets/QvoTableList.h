#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/MobileStyleTextEditor.h"

#include <functional>
#include <memory>
#include <vector>

/** The data table of the surface (program table, MIDI map table, file lists): the
    framework's table list box as its own model, with fixed-width columns numbered from 1,
    cell text from the owner, cells edited in place (or, in mobile style, through the
    full-window text entry overlay), custom cell components per column, alternating row
    shading, selection modes, a read-only mode and row reordering by dragging a row held
    for a delay. The owner keeps the data and learns of edits, clicks and moves through
    the function members.

    After setting numRows (or calling setNumRows) the owner connects the table as the
    list box's model (getTableListBox().setModel (&table)) or updates its content.
*/
class QvoTableList : public juce::Component,
                     public juce::TableListBoxModel,
                     public juce::DragAndDropContainer,
                     public juce::DragAndDropTarget,
                     private juce::Timer
{
public:
    /** The editable text cell of the columns that have no component of their own. */
    class EditableTextCustomComponent : public juce::Label
    {
    public:
        explicit EditableTextCustomComponent (QvoTableList& owner);
        ~EditableTextCustomComponent() override;

        void setRowAndColumn (int row, int columnId) noexcept { rowNumber = row; columnID = columnId; }
        int getRow() const noexcept { return rowNumber; }
        int getColumnId() const noexcept { return columnID; }

        void mouseUp (const juce::MouseEvent& e) override;

    protected:
        void textWasEdited() override;
        void editorShown (juce::TextEditor* inlineEditor) override;

    private:
        QvoTableList& owner;
        int rowNumber = 0, columnID = 0;
        juce::String tooltipText;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditableTextCustomComponent)
    };

    QvoTableList();
    ~QvoTableList() override;

    void setMobileStyle (bool mobile);
    void setReadOnly (bool readOnly);
    void setHeaderHeight (int height);
    void setRowHeight (int height);
    void addColumn (const juce::String& title, int width, bool sortable, const juce::String& tooltip, bool readOnly);
    /** 0 no selection, 1 single row, 2 several rows. */
    void setSelectionMode (int mode);
    /** The first registration for a column stays. */
    void setColumnCallback (int columnId, std::function<juce::Component* (int)> factory);
    /** 0 switches row dragging off. */
    void setRowDragDelay (int milliseconds);
    /** numRows = count, then the list box's content is updated. */
    void setNumRows (int count);

    juce::TableListBox& getTableListBox() noexcept { return table; }
    /** The full-window edit overlay in mobile style, else nullptr. */
    MobileStyleTextEditor* getMobileEditor() const noexcept;

    juce::Font getCellFont() const { return cellFont; }
    int getColumnCount() const noexcept { return columnCount; }
    int getDragRow() const noexcept { return dragRow; }
    bool isMobileStyle() const noexcept { return mobileStyle; }

    // Component
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void resized() override;
    void colourChanged() override;

    // Table list box model
    int getNumRows() override;
    void paintRowBackground (juce::Graphics& g, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForCell (int rowNumber, int columnId, bool isRowSelected,
                                              juce::Component* existingComponentToUpdate) override;
    void cellDoubleClicked (int rowNumber, int columnId, const juce::MouseEvent& e) override;
    void sortOrderChanged (int newSortColumnId, bool isForwards) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void deleteKeyPressed (int lastRowSelected) override;

    // Drag-and-drop target
    bool isInterestedInDragSource (const SourceDetails& dragSourceDetails) override;
    void itemDropped (const SourceDetails& dragSourceDetails) override;

    std::function<void (juce::Component*, int columnId, int rowNumber, bool isSelected)> onRefreshCustomComponent;
    std::function<juce::String (int columnId, int rowNumber)> getCellText;
    std::function<void (int columnId, int rowNumber, const juce::String& newText)> onCellEdited;
    std::function<void (int lastSelectedRow)> onSelectionChanged;
    std::function<void (int rowNumber)> onRowDoubleClicked;
    std::function<void (int rowNumber)> onRowRightClicked;
    std::function<void (int lastSelectedRow)> onDeleteKey;
    std::function<void (int columnId, bool forwards)> onSortOrderChanged;
    std::function<void (int fromRow, int toRow)> onRowMoved;

    int numRows = 0;
    bool selectionEnabled = true;
    bool readOnly = false;

private:
    struct Column
    {
        int id = 0;
        juce::String tooltip;
        bool readOnly = false;
    };

    struct ColumnCallback
    {
        int id = 0;
        std::function<juce::Component* (int)> factory;
    };

    void timerCallback() override;
    void openMobileEditor (int columnId, int rowNumber, const juce::String& currentText);
    const Column* findColumn (int columnId) const;
    juce::Colour backgroundColour() const;
    friend class EditableTextCustomComponent;

    std::unique_ptr<MobileStyleTextEditor> textEntryOverlay;
    /** The framework's look, with column titles that still read in narrow columns. */
    struct HeaderLookAndFeel : public juce::LookAndFeel_V4
    {
        void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                                    int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                    int columnFlags) override;
    };

    HeaderLookAndFeel ownLookAndFeel;
    juce::TableListBox table;
    juce::Font cellFont { 14.0f };
    int columnCount = 0;
    bool mobileStyle = false;
    juce::Viewport* rowsViewport = nullptr;
    int dragRow = -1, rowDragDelay = 0;
    juce::Point<int> dragImageOffset;
    std::vector<Column> columns;
    std::vector<ColumnCallback> columnCallbacks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvoTableList)
};
