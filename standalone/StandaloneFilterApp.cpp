#include "standalone/StandaloneFilterApp.h"
#include "standalone/QuitSignals.h"
#include "processor/SafeFile.h"
#include "processor/SettingsLocation.h"
#include "services/SafeXml.h"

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
    // Only a regular file within the size cap and nesting limit is parsed: the framework's
    // parser recurses once per level, and a FIFO or a device never ends.
    const auto file = options.getDefaultFile();
    if (file.exists())
    {
        juce::String problem;
        const auto xml = SafeXml::parseFile (file, &problem);
        if (xml == nullptr || ! xml->hasTagName ("PROPERTIES"))
        {
            const auto aside = SafeFile::moveAside (file, "unreadable");
            if (aside == juce::File())
                juce::Logger::writeToLog ("The standalone settings file " + file.getFullPathName() + " "
                                          + (problem.isNotEmpty() ? problem : juce::String ("cannot be read"))
                                          + " and could not be moved aside.");
            else
                juce::Logger::writeToLog ("The standalone settings file could not be read and was moved to "
                                          + aside.getFullPathName());
        }
    }

    appProperties.setStorageParameters (options);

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
    appProperties.saveIfNeeded();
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
    return new StandaloneFilterWindow (getApplicationName(),
                                       juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                                       appProperties.getUserSettings(),
                                       false, {}, nullptr, {});
}
} // namespace QvoStandalone
