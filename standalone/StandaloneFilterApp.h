#pragma once

#include "core/files/SettingsFile.h"
#include "standalone/StandaloneFilterWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace QvoStandalone
{
class QuitSignals;

/** The standalone program: its settings file, its main window, and the order in which
    they come and go. */
class StandaloneFilterApp : public juce::JUCEApplication
{
public:
    StandaloneFilterApp();
    ~StandaloneFilterApp() override;

    const juce::String getApplicationName() override { return "ZW6-II"; }
    const juce::String getApplicationVersion() override { return "2.3.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

    virtual StandaloneFilterWindow* createWindow();

    /** Where and how the standalone settings file is kept: "ZW6-II.settings" in the
        folder "ZW6-II" under the application data folder when that exists, else in the
        settings folder that the processor uses. */
    static juce::PropertiesFile::Options createSettingsOptions();

protected:
    /** Opened with the window: read and written through UserFiles, never by the
        framework's own reader. */
    std::unique_ptr<UserFiles::SettingsFile> settings;
    std::unique_ptr<StandaloneFilterWindow> mainWindow;

private:
    /** Tells what went wrong with the settings file: in the editor while the window is
        there, in the log once it has gone. */
    void reportSettingsFile (const juce::String& line);

    std::unique_ptr<QuitSignals> quitSignals;
};
} // namespace QvoStandalone
