// The editor's sub-windows: the on-screen keyboard and the remote-input settings.

#include "ui/PluginProjectAudioProcessorEditor.h"

void PluginProjectAudioProcessorEditor::showKeyboardWindow (bool show)
{
    // No keyboard window exists yet; closing one that is not there is nothing to do.
    if (! show)
        keyboardWindow.reset();
}
