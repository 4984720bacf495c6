/*
 * The class serves as its own TableListBoxModel. The list box asks it for the row count and has it
 * paint row backgrounds and cell text from getCellText. Through refreshComponentForCell it
 * supplies cell components: none for column 1 and read-only columns, factory components for
 * registered columns, and editable labels for all other columns. Edits from the labels or from the
 * mobile overlay go to onCellEdited. Row reordering runs through the mouse handlers: mouseDown
 * records the row and starts the timer, timerCallback starts a drag with a snapshot of the row,
 * mouseDrag auto-scrolls, and mouseUp reports onRowMoved and restores scroll-on-drag.
 */
#include "widgets/QvoTableList.h"
#include "widgets/ColourShading.h"

namespace
{
// The same thickness sizes the viewport's scrollbar and shifts the press position in mouseDown.
constexpr int scrollBarThickness = 10;
constexpr int autoScrollMargin = 10;
}

//==============================================================================
QvoTableList::EditableTextCustomComponent::EditableTextCustomComponent (QvoTableList& tableOwner)
    : owner (tableOwner)
{
    // On the desktop a double click opens the inline editor. In mobile style there is no inline
    // editor, and mouseUp opens the overlay instead.
    setEditable (false, ! owner.mobileStyle, false);
    setWantsKeyboardFocus (! owner.mobileStyle);
    // The font is 6 px smaller than the row height, so a 30 px row gets 24.
    setFont (juce::Font ((float) (owner.table.getRowHeight() - 6)));
}

QvoTableList::EditableTextCustomComponent::~EditableTextCustomComponent() = default;

void QvoTableList::EditableTextCustomComponent::mouseUp (const juce::MouseEvent& e)
{
    // A release after a drag, whether scrolling or a row drag, neither selects nor edits.
    if (e.mouseWasDraggedSinceMouseDown())
        return;

    if (owner.mobileStyle)
    {
        // In mobile style a single click does nothing on a label; only a double click acts.
        if (e.getNumberOfClicks() == 2)
            owner.openMobileEditor (columnID, rowNumber, getText());

        return;
    }

    // The label takes the click, so row selection is applied here by hand, honouring shift and
    // command modifiers.
    if (owner.selectionEnabled)
        owner.table.selectRowsBasedOnModifierKeys (rowNumber, e.mods, true);
}

void QvoTableList::EditableTextCustomComponent::textWasEdited()
{
    // Row and column come from the last refreshComponentForCell, which reassigns them on reuse.
    if (owner.onCellEdited)
        owner.onCellEdited (columnID, rowNumber, getText());
}

void QvoTableList::EditableTextCustomComponent::editorShown (juce::TextEditor* inlineEditor)
{
    // The editor's colours derive from the list background, so its text contrasts with it and
    // selected text is drawn in the background colour on a contrasting highlight.
    const auto b = owner.backgroundColour();
    inlineEditor->applyColourToAllText (ColourShading::contrasting (b, 1.0f));
    inlineEditor->setColour (juce::TextEditor::highlightedTextColourId, b);
    inlineEditor->setColour (juce::TextEditor::highlightColourId, ColourShading::contrasting (b, 0.8f));
    inlineEditor->setColour (juce::TextEditor::backgroundColourId, b);
}

//==============================================================================
QvoTableList::QvoTableList()
{
    addAndMakeVisible (table);
    // Listening to children as well makes presses on rows and cell labels reach this object's
    // mouseDown, mouseDrag and mouseUp.
    addMouseListener (this, true);

    ownLookAndFeel.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xFFA0A0A0));
    table.setLookAndFeel (&ownLookAndFeel);
    table.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xFF000000));
    table.setColour (juce::ListBox::outlineColourId, juce::Colour (0xFF202020));
    table.setOutlineThickness (2);
    // Switches off the header's right-click column menu.
    table.getHeader().setPopupMenuActive (false);

    // The pointer is to the list box's own viewport and stays valid as long as the table member
    // exists.
    rowsViewport = table.getViewport();
    // Shows a vertical scrollbar and never a horizontal one.
    rowsViewport->setScrollBarsShown (true, false, true, false);
    rowsViewport->setScrollBarThickness (scrollBarThickness);
    // Dragging scrolls the rows. timerCallback switches this off during a row drag, and mouseUp
    // restores it.
    rowsViewport->setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);

    // Defaults show "row x column" text (row 3, column 2 gives "3x2") and accept edits without an
    // owner.
    getCellText = [] (int columnId, int row) { return juce::String (row) + "x" + juce::String (columnId); };
    onCellEdited = [] (int, int, const juce::String&) {};
}

QvoTableList::~QvoTableList()
{
    // The timer is stopped so that no pending drag starts during teardown. The model and
    // look-and-feel are detached so the list box calls nothing on this object while its members
    // are destroyed.
    stopTimer();
    removeMouseListener (this);
    table.setModel (nullptr);
    table.setLookAndFeel (nullptr);
}

MobileStyleTextEditor* QvoTableList::getMobileEditor() const noexcept
{
    return textEntryOverlay.get();
}

void QvoTableList::setMobileStyle (bool mobile)
{
    mobileStyle = mobile;

    if (mobile)
    {
        // The overlay is created once as a hidden child; colourChanged gives it its background and
        // resized lays it over the table.
        if (textEntryOverlay == nullptr)
        {
            textEntryOverlay = std::make_unique<MobileStyleTextEditor> (0, juce::String());
            addChildComponent (*textEntryOverlay);
            colourChanged();
        }

        resized();
    }
    else
    {
        // Without the overlay, getMobileEditor returns nullptr and openMobileEditor does nothing.
        textEntryOverlay.reset();
    }
}

void QvoTableList::setReadOnly (bool shouldBeReadOnly)
{
    readOnly = shouldBeReadOnly;
    // Refreshing the cells reapplies each label's click interception for the new mode.
    table.updateContent();
    table.deselectAllRows();
}

void QvoTableList::setHeaderHeight (int height)
{
    table.setHeaderHeight (height);
    table.resized();
}

void QvoTableList::setRowHeight (int height)
{
    // The height is kept at least 1, and vertical scrolling steps one row.
    table.setRowHeight (std::max (1, height));
    rowsViewport->setSingleStepSizes (20, table.getRowHeight());
    table.updateContent();
    // The cell font uses the raw height: 30 gives 24, and anything below 8 gives 8.
    cellFont.setHeight (height < 8 ? 8.0f : (float) (height - 6));
}

void QvoTableList::addColumn (const juce::String& title, int width, bool sortable, const juce::String& tooltip, bool columnReadOnly)
{
    // Ids run 1, 2, 3 in the order columns are added. Column 1 gets no cell component, and only
    // its double clicks are reported.
    const int id = ++columnCount;
    int columnFlags = juce::TableHeaderComponent::visible;

    if (sortable)
        columnFlags |= juce::TableHeaderComponent::sortable;

    // The minimum and maximum width equal the width, so columns cannot be resized.
    table.getHeader().addColumn (title, id, width, width, width, columnFlags);
    columns.push_back ({ id, tooltip, columnReadOnly });
}

void QvoTableList::setSelectionMode (int mode)
{
    // Any mode above 0 enables selection, but only 2 allows several rows, so 3 acts as single
    // selection.
    selectionEnabled = mode > 0;
    table.setRowSelectedOnMouseDown (mode > 0);
    table.setMultipleSelectionEnabled (mode == 2);
}

void QvoTableList::setColumnCallback (int columnId, std::function<juce::Component* (int)> factory)
{
    // A later registration for the same id is ignored.
    for (auto& c : columnCallbacks)
        if (c.id == columnId)
            return;

    columnCallbacks.push_back ({ columnId, std::move (factory) });
}

void QvoTableList::setRowDragDelay (int milliseconds)
{
    rowDragDelay = milliseconds;
}

void QvoTableList::setNumRows (int count)
{
    // Negative counts become 0.
    numRows = std::max (0, count);
    table.updateContent();
}

const QvoTableList::Column* QvoTableList::findColumn (int columnId) const
{
    // Returns nullptr for ids that did not come from addColumn.
    for (auto& c : columns)
        if (c.id == columnId)
            return &c;

    return nullptr;
}

juce::Colour QvoTableList::backgroundColour() const
{
    return table.findColour (juce::ListBox::backgroundColourId);
}

//==============================================================================
int QvoTableList::getNumRows()
{
    return numRows;
}

void QvoTableList::paintRowBackground (juce::Graphics& g, int rowNumber, int, int, bool rowIsSelected)
{
    const auto b = backgroundColour();

    // Selected rows are highlighted only while selection is enabled. Otherwise even rows, starting
    // with row 0, are lightened and odd rows keep the plain background.
    if (rowIsSelected && selectionEnabled)
        g.fillAll (ColourShading::contrasting (b, 0.85f));
    else if (rowNumber % 2 == 0)
        g.fillAll (ColourShading::lightenedBy (b, 1.0f / 1.15f));
    else
        g.fillAll (b);
}

void QvoTableList::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool rowIsSelected)
{
    // Rows at or beyond numRows are left blank.
    if (! getCellText || rowNumber >= numRows)
        return;

    const auto b = backgroundColour();
    // Selected text uses the background colour to stand out on the contrasting highlight.
    g.setColour (rowIsSelected && selectionEnabled ? b : ColourShading::contrasting (b, 1.0f));
    g.setFont (cellFont);

    const auto text = getCellText (columnId, rowNumber);

    // The text is inset 2 px on each side and ends in an ellipsis when too long.
    if (text.isNotEmpty())
        g.drawText (text, 2, 0, width - 4, height, juce::Justification::centredLeft, true);
}

juce::Component* QvoTableList::refreshComponentForCell (int rowNumber, int columnId, bool isRowSelected,
                                                       juce::Component* existing)
{
    const auto* column = findColumn (columnId);

    // These cells get no component, so the list box paints them through paintCell. A component
    // handed in must be deleted here, because returning nullptr drops it.
    if (columnId == 1 || (column != nullptr && column->readOnly))
    {
        delete existing;
        return nullptr;
    }

    for (auto& c : columnCallbacks)
    {
        if (c.id == columnId)
        {
            // The factory runs only for a new cell. Reused components are updated through
            // onRefreshCustomComponent, and a factory returning nullptr leaves the cell to
            // paintCell.
            if (existing == nullptr && c.factory)
                existing = c.factory (rowNumber);

            if (existing != nullptr && onRefreshCustomComponent)
                onRefreshCustomComponent (existing, columnId, rowNumber, isRowSelected);

            return existing;
        }
    }

    // A component of another type in this cell is replaced by a new label.
    auto* label = dynamic_cast<EditableTextCustomComponent*> (existing);

    if (label == nullptr)
    {
        delete existing;
        label = new EditableTextCustomComponent (*this);
    }

    // A reused cell follows a change of mobile style as a new one would.
    label->setEditable (false, ! mobileStyle, false);
    label->setWantsKeyboardFocus (! mobileStyle);

    const auto b = backgroundColour();
    // Follows the same colour rule as paintCell.
    label->setColour (juce::Label::textColourId, isRowSelected && selectionEnabled ? b : ColourShading::contrasting (b, 1.0f));
    label->setRowAndColumn (rowNumber, columnId);
    label->setText (getCellText ? getCellText (columnId, rowNumber) : juce::String(), juce::dontSendNotification);

    if (column != nullptr && column->tooltip.isNotEmpty())
        label->setTooltip (column->tooltip);

    // In a read-only table clicks go through to the row, which selects it.
    label->setInterceptsMouseClicks (! readOnly, ! readOnly);
    return label;
}

void QvoTableList::cellDoubleClicked (int rowNumber, int columnId, const juce::MouseEvent&)
{
    // Only column 1 is reported; other columns' double clicks go to their labels.
    if (columnId == 1 && onRowDoubleClicked)
        onRowDoubleClicked (rowNumber);
}

void QvoTableList::sortOrderChanged (int newSortColumnId, bool isForwards)
{
    if (onSortOrderChanged)
        onSortOrderChanged (newSortColumnId, isForwards);
}

void QvoTableList::selectedRowsChanged (int lastRowSelected)
{
    if (onSelectionChanged)
        onSelectionChanged (lastRowSelected);
}

void QvoTableList::deleteKeyPressed (int lastRowSelected)
{
    if (onDeleteKey)
        onDeleteKey (lastRowSelected);
}

bool QvoTableList::isInterestedInDragSource (const SourceDetails&)
{
    // Every drag source is accepted so that rows can be dragged over the table. Nothing happens on
    // drop here, because mouseUp reports the move.
    return true;
}

void QvoTableList::itemDropped (const SourceDetails&)
{
}

//==============================================================================
void QvoTableList::openMobileEditor (int columnId, int rowNumber, const juce::String& currentText)
{
    if (auto* overlay = getMobileEditor())
    {
        // The prompt joins the row's column 1 text and the column name, such as "Piano - Name: ".
        const auto prompt = (getCellText ? getCellText (1, rowNumber) : juce::String())
                          + " - " + table.getHeader().getColumnName (columnId) + ": ";

        // The row and column are captured when the editor opens, and the entered text is reported
        // for them.
        overlay->onTextEntered = [this, columnId, rowNumber] (const juce::String& text)
        {
            if (onCellEdited)
                onCellEdited (columnId, rowNumber, text);
        };

        // The editor is 20 px wider than the column and one row high.
        overlay->showEditor (true, prompt, currentText,
                             table.getHeader().getColumnWidth (columnId) + 20, table.getRowHeight());
    }
}

void QvoTableList::mouseDown (const juce::MouseEvent& e)
{
    // A delay of 0 or less leaves presses to the list box alone.
    if (rowDragDelay <= 0)
        return;

    // The position in viewport coordinates is shifted by the scrollbar thickness and the header
    // height before the bounds test and row lookup: with a 24 px header, (5, 12) becomes (15, 36).
    const auto inViewport = e.getEventRelativeTo (rowsViewport).getPosition()
                          + juce::Point<int> (scrollBarThickness, table.getHeaderHeight());

    if (! rowsViewport->getBounds().contains (inViewport))
        return;

    // No row gives -1, and timerCallback then finds no row component and does nothing.
    dragRow = table.getRowContainingPosition (inViewport.x, inViewport.y);

    // The offset from the press to the row's top left keeps the drag image where the row was
    // grabbed.
    if (auto* row = table.getComponentForRowNumber (dragRow))
        dragImageOffset = row->getScreenPosition() - e.getScreenPosition();
    else
        dragImageOffset = {};

    // A release before the delay stops this timer in mouseUp, so the press stays an ordinary
    // click.
    startTimer (rowDragDelay);
}

void QvoTableList::timerCallback()
{
    stopTimer();

    // A press that has already turned into scrolling does not become a row drag.
    if (rowsViewport->isCurrentlyScrollingOnDrag())
        return;

    auto* row = table.getComponentForRowNumber (dragRow);

    if (row == nullptr)
        return;

    rowsViewport->setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::never);
    table.deselectAllRows();

    // The snapshot gets a 1 px contrasting outline. The Graphics scope closes before the image is
    // handed to startDragging.
    auto image = row->createComponentSnapshot (row->getLocalBounds(), true, 1.0f);
    {
        juce::Graphics g (image);
        g.setColour (ColourShading::contrasting (backgroundColour(), 1.0f));
        g.drawRect (image.getBounds(), 1);
    }

    // The drag is described as "Row_" plus the row number, and may leave this window.
    startDragging ("Row_" + juce::String (dragRow), this, juce::ScaledImage (image), true, &dragImageOffset);
}

void QvoTableList::mouseDrag (const juce::MouseEvent& e)
{
    if (isDragAndDropActive())
    {
        const auto p = e.getEventRelativeTo (rowsViewport).getPosition();
        // The rows scroll when the pointer comes within 10 px of the viewport edge.
        rowsViewport->autoScroll (p.x, p.y, autoScrollMargin, autoScrollMargin);
    }
}

void QvoTableList::mouseUp (const juce::MouseEvent& e)
{
    // A right click without a drag reports the last selected row, or -1 when that row is not
    // selected.
    if (e.mods.isRightButtonDown() && ! e.mouseWasDraggedSinceMouseDown() && onRowRightClicked)
    {
        const int last = table.getLastRowSelected();
        onRowRightClicked (table.isRowSelected (last) ? last : -1);
    }

    if (isTimerRunning())
        stopTimer();

    // Restored after every release, since timerCallback may have switched it off.
    rowsViewport->setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);

    if (isDragAndDropActive())
    {
        // The target row is -1 when the pointer is below the last row, and it may equal dragRow.
        const auto p = e.getEventRelativeTo (rowsViewport).getPosition() + juce::Point<int> (0, table.getHeaderHeight());
        const int target = table.getRowContainingPosition (p.x, p.y);

        if (onRowMoved)
            onRowMoved (dragRow, target);
    }
}

void QvoTableList::resized()
{
    table.setBounds (getLocalBounds());

    // The overlay covers exactly the table.
    if (textEntryOverlay != nullptr)
        textEntryOverlay->setBounds (table.getBounds());
}

void QvoTableList::colourChanged()
{
    // The overlay is the background darkened and made about 95% opaque (alpha 242).
    if (textEntryOverlay != nullptr)
        textEntryOverlay->setColour (juce::Label::backgroundColourId,
                                     ColourShading::darkenedBy (backgroundColour(), 1.0f / 1.75f).withAlpha ((juce::uint8) 242));
}

//==============================================================================
void QvoTableList::HeaderLookAndFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header,
                                                             const juce::String& columnName, int columnId,
                                                             int width, int height, bool isMouseOver, bool isMouseDown,
                                                             int columnFlags)
{
    // A column only a check box wide keeps its title whole: less margin and a narrower
    // squeeze instead of the framework's ellipsis ("L..." for "Latch").
    const bool narrow = width < 40 && (columnFlags & (juce::TableHeaderComponent::sortedForwards
                                                       | juce::TableHeaderComponent::sortedBackwards)) == 0;

    // Wide columns and sorted narrow columns use the framework's drawing, which keeps the sort
    // arrow.
    if (! narrow)
    {
        juce::LookAndFeel_V4::drawTableHeaderColumn (g, header, columnName, columnId, width, height,
                                                     isMouseOver, isMouseDown, columnFlags);
        return;
    }

    const auto highlight = header.findColour (juce::TableHeaderComponent::highlightColourId);

    // Hovering fills with the highlight at 62.5% of its alpha.
    if (isMouseDown)
        g.fillAll (highlight);
    else if (isMouseOver)
        g.fillAll (highlight.withMultipliedAlpha (0.625f));

    g.setColour (header.findColour (juce::TableHeaderComponent::textColourId));
    // The title is bold at half the header height and is squeezed down to 55% width before being
    // cut, with 2 px side margins.
    g.setFont (juce::Font ((float) height * 0.5f, juce::Font::bold));
    g.drawFittedText (columnName, juce::Rectangle<int> (width, height).reduced (2, 0),
                      juce::Justification::centredLeft, 1, 0.55f);
}
