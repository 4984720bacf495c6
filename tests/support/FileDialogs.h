#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The framework's own file dialog (this system has no desktop dialog helper), answered
    by a test as a user answers it. */
namespace FileDialogs
{
/** The first component of the type at or below `root`, depth first. */
template <typename Type>
Type* findChild (juce::Component& root)
{
    if (auto* found = dynamic_cast<Type*> (&root))
        return found;
    for (auto* child : root.getChildren())
        if (auto* found = findChild<Type> (*child))
            return found;
    return nullptr;
}

/** The file dialog that is open now, if one is. */
inline juce::FileChooserDialogBox* openNow()
{
    auto* manager = juce::ModalComponentManager::getInstance();
    for (int m = 0; m < manager->getNumModalComponents(); ++m)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (manager->getModalComponent (m)))
            return box;
    return nullptr;
}

/** Types the file's name in its folder and confirms; false when the dialog shows no file
    browser. The dialog's end is posted: the choice is made once that is delivered. */
inline bool confirm (juce::FileChooserDialogBox& box, const juce::File& file)
{
    auto* browser = findChild<juce::FileBrowserComponent> (box);
    if (browser == nullptr)
        return false;
    browser->setRoot (file.getParentDirectory());
    browser->setFileName (file.getFileName());
    box.exitModalState (1);
    return true;
}
} // namespace FileDialogs
