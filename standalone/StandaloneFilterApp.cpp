#include "standalone/StandaloneFilterApp.h"
#include "standalone/QuitSignals.h"
#include "standalone/StoredPluginState.h"
#include "core/files/UserFiles.h"
#include "processor/PluginProcessor.h"
#include "processor/SettingsLocation.h"

#include <csignal>

namespace QvoStandalone
{
namespace
{
/** Why the settings file cannot be used as it stands; empty when it can. */
juce::String whyUnusable (const juce::File& file)
{
    // Checked by the reader that the settings file itself uses: a file that a looser
    // check passes (one in UTF-16, say) but that reader cannot take would read as empty,
    // and the first save would write over the user's keys. Only a regular file within the
    // size cap and nesting limit is parsed: the XML parser recurses once per level, and
    // a FIFO or a device never ends.
    if (const auto document = UserFiles::SettingsFile::readDocument (file))
    {
        // The processor state is decoded at every start: one that cannot be would stop
        // every start, or take gigabytes for a few characters.
        const auto values = UserFiles::SettingsFile::valuesOf (*document);
        const auto index = values.getAllKeys().indexOf ("filterState");
        const auto state = index >= 0 ? values.getAllValues()[index] : juce::String();
        juce::MemoryBlock bytes;
        if (state.isNotEmpty() && ! StoredPluginState::decode (state, bytes))
            return "holds a processor state that cannot be decoded";
        return {};
    }

    const auto why = UserFiles::SettingsFile::whyUnreadable (file);
    return why.isNotEmpty() ? why : juce::String ("cannot be read");
}
} // namespace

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
    const auto file = options.getDefaultFile();
    if (file.exists())
    {
        const auto why = whyUnusable (file);
        if (why.isNotEmpty())
        {
            const auto aside = UserFiles::moveAside (file, "unreadable");
            if (aside == juce::File())
                juce::Logger::writeToLog ("The standalone settings file " + file.getFullPathName() + " could not be read (it "
                                          + why + ") and could not be moved aside.");
            else
                juce::Logger::writeToLog ("The standalone settings file " + file.getFullPathName() + " could not be read (it "
                                          + why + ") and was moved to " + aside.getFullPathName());
        }
    }

    juce::Desktop::getInstance().setScreenSaverEnabled (false);
}

StandaloneFilterApp::~StandaloneFilterApp() = default;

void StandaloneFilterApp::initialise (const juce::String&)
{
    // The program talks to JACK servers and remote senders over sockets: a write to one
    // whose other end has just gone away must fail there (and be told), not end the
    // program without a word.
    std::signal (SIGPIPE, SIG_IGN);

    quitSignals = std::make_unique<QuitSignals> ([this] { systemRequestedQuit(); });

    mainWindow.reset (createWindow());
    mainWindow->setVisible (true);

    // A settings file kept behind a link into a folder that is not there (a drive not
    // mounted) read as empty, and is saved through the link when the program ends: the
    // user learns now that it cannot be written as things stand.
    if (settings != nullptr && settings->getFile().isSymbolicLink())
    {
        const auto& file = settings->getFile();
        const auto why = UserFiles::whyNotReplaceable (file);
        if (why.isNotEmpty())
            reportSettingsFile ("The settings file " + file.getFullPathName() + " leads to "
                                + UserFiles::resolveLinks (file).getFullPathName() + ", which " + why
                                + ": the program starts on its defaults, and saves them there when it ends if the folder is back by then.");
    }
}

void StandaloneFilterApp::shutdown()
{
    mainWindow = nullptr;

    if (settings != nullptr)
    {
        // The window has gone: a save that fails now is told in the log.
        settings->onFileReport = [] (const juce::String& line) { juce::Logger::writeToLog ("ZW6-II: " + line); };
        settings->saveIfNeeded();
    }

    quitSignals = nullptr;
}

void StandaloneFilterApp::reportSettingsFile (const juce::String& line)
{
    auto* organ = mainWindow != nullptr ? dynamic_cast<PluginProjectAudioProcessor*> (mainWindow->getAudioProcessor()) : nullptr;

    // Shown by the editor like the processor's own file reports, and logged with them.
    if (organ != nullptr)
        organ->addRecoveryReport (line);
    else
        juce::Logger::writeToLog ("ZW6-II: " + line);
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
        settings->onFileReport = [this] (const juce::String& line) { reportSettingsFile (line); };
    }

    return new StandaloneFilterWindow (getApplicationName(),
                                       juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                                       settings.get(),
                                       false, {}, nullptr, {});
}
} // namespace QvoStandalone
