#include "standalone/StandaloneFilterApp.h"
#include "standalone/QuitSignals.h"
#include "core/files/UserFiles.h"
#include "processor/SettingsLocation.h"

namespace QvoStandalone
{
juce::PropertiesFile::Options StandaloneFilterApp::createSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "ZW6-II";
    options.filenameSuffix = ".settings";
    options.folderName = SettingsLocation::standaloneSettingsFolder().getFullPathName();
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = 3000;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.processLock = nullptr;
    return options;
}

StandaloneFilterApp::StandaloneFilterApp()
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;

    const auto options = createSettingsOptions();

    // A settings file that cannot be read is kept aside rather than overwritten by the
    // first save, and the user is told where it went.
    // Only a regular file within the size cap and nesting limit is parsed (the settings
    // file reads through UserFiles too): the XML parser recurses once per level, and a
    // FIFO or a device never ends.
    const auto file = options.getDefaultFile();
    if (file.exists())
    {
        juce::String problem;
        const auto xml = UserFiles::parseXmlFile (file, &problem);
        if (xml == nullptr || ! xml->hasTagName ("PROPERTIES"))
        {
            const auto aside = UserFiles::moveAside (file, "unreadable");
            if (aside == juce::File())
                juce::Logger::writeToLog ("The standalone settings file " + file.getFullPathName() + " "
                                          + (problem.isNotEmpty() ? problem : juce::String ("cannot be read"))
                                          + " and could not be moved aside.");
            else
                juce::Logger::writeToLog ("The standalone settings file could not be read and was moved to "
                                          + aside.getFullPathName());
        }
    }

    juce::Desktop::getInstance().setScreenSaverEnabled (false);
}

StandaloneFilterApp::~StandaloneFilterApp() = default;

void StandaloneFilterApp::initialise (const juce::String&)
{
    quitSignals = std::make_unique<QuitSignals> ([this] { systemRequestedQuit(); });

    mainWindow.reset (createWindow());
    mainWindow->setVisible (true);
}

void StandaloneFilterApp::shutdown()
{
    mainWindow = nullptr;
    if (settings != nullptr)
        settings->saveIfNeeded();
    quitSignals = nullptr;
}

void StandaloneFilterApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->getPluginHolder()->savePluginState();

    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay (100, []
        {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
    }
    else
    {
        quit();
    }
}

StandaloneFilterWindow* StandaloneFilterApp::createWindow()
{
    if (settings == nullptr)
    {
        const auto options = createSettingsOptions();
        settings = std::make_unique<UserFiles::SettingsFile> (options.getDefaultFile(), options.millisecondsBeforeSaving,
                                                              options.ignoreCaseOfKeyNames);
    }

    return new StandaloneFilterWindow (getApplicationName(),
                                       juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                                       settings.get(),
                                       false, {}, nullptr, {});
}
} // namespace QvoStandalone
