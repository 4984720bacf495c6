/*
 * Builds the standalone main window around its plug-in holder and takes it apart in reverse order.
 * The constructor creates the holder, installs the services the editor's surface asks for, sets
 * the content (which builds the editor), takes resizability from that editor, centres the window
 * and then applies any stored bounds. The destructor stores "WindowBounds", stops playback and
 * saves the processor state while the holder still exists, removes the content before clearing the
 * services, and destroys the holder last. The content calls keepOnScreen whenever the editor
 * resizes.
 */
#include "standalone/StandaloneFilterWindow.h"
#include "standalone/StandaloneMainContent.h"
#include "ui/StandaloneServices.h"

namespace QvoStandalone
{
namespace
{
/** The rectangle of a stored window state ("x y w h", after "fs " when full screen, and
    followed by the frame sizes on this platform), or an empty one when the text does not
    begin with four whole numbers giving a positive size. */
juce::Rectangle<int> parseWindowBounds (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text, " ", {});
    tokens.removeEmptyStrings();

    // With the "fs " prefix the numbers start one token later, so "fs 10 20 800 600" needs five
    // tokens.
    const int first = tokens[0] == "fs" ? 1 : 0;
    if (tokens.size() < first + 4)
        return {};

    int numbers[4] {};
    for (int i = 0; i < 4; ++i)
    {
        const auto& token = tokens[first + i];
        // Only a leading minus is allowed, so "-1200 40 800 600" passes but "12a" or "1.5" returns
        // the empty rectangle.
        if (token.isEmpty() || ! token.trimCharactersAtStart ("-").containsOnly ("0123456789"))
            return {};
        numbers[i] = token.getIntValue();
    }

    return { numbers[0], numbers[1], numbers[2], numbers[3] };
}
} // namespace

StandaloneFilterWindow::StandaloneFilterWindow (const juce::String& title,
                                                juce::Colour backgroundColour,
                                                juce::PropertySet* settingsToUse,
                                                bool takeOwnershipOfSettings,
                                                const juce::String& preferredDefaultDeviceName,
                                                const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions,
                                                const juce::Array<PluginInOuts>& constrainToConfiguration)
    : juce::DocumentWindow (title, backgroundColour, DocumentWindow::minimiseButton | DocumentWindow::closeButton, true)
{
    // The false keeps the title-bar buttons on the right.
    setTitleBarButtonsRequired (DocumentWindow::minimiseButton | DocumentWindow::closeButton, false);
    setWantsKeyboardFocus (false);

    pluginHolder = std::make_unique<StandalonePluginHolder> (settingsToUse, takeOwnershipOfSettings,
                                                             preferredDefaultDeviceName, preferredSetupOptions,
                                                             constrainToConfiguration);

    // The surface asks for these while it is built, so they are in place before the editor.
    auto* holder = pluginHolder.get();
    // The lambdas hold a raw pointer to the holder, so the destructor clears them before the
    // holder is reset.
    StandaloneServices::install ([holder]() -> std::unique_ptr<juce::Component> { return holder->createSettingsComponent(); },
                                 [holder] { return holder->getDeviceManager().getCpuUsage(); });

    setContentOwned (new MainContentComponent (*this), true);

    if (auto* processor = getAudioProcessor())
    {
        // The active editor is read under the same lock the audio callback tries.
        const juce::ScopedLock lock (processor->getCallbackLock());
        if (auto* editor = processor->getActiveEditor())
            editorResizable = editor->isResizable();
    }

    // The false gives border resizing with no corner resizer.
    setResizable (editorResizable, false);
    if (editorResizable)
        setTitleBarButtonsRequired (DocumentWindow::allButtons, false);

    // Centres at the size the content took from the editor; any stored bounds then override this.
    centreWithSize (getWidth(), getHeight());
    restoreWindowBounds();
}

StandaloneFilterWindow::~StandaloneFilterWindow()
{
    // Stored before the content goes, so the state still reflects the editor's size.
    if (auto* settings = pluginHolder->getSettings())
        settings->setValue ("WindowBounds", getWindowStateAsString());

    // Playback stops first, so the audio thread no longer reaches the processor while its state is
    // read.
    pluginHolder->stopPlaying();
    pluginHolder->savePluginState();

    // The content deletes the editor through the holder's processor, so it must go before the
    // holder and before the services it used.
    clearContentComponent();
    StandaloneServices::clear();

    pluginHolder = nullptr;
}

void StandaloneFilterWindow::restoreWindowBounds()
{
    auto* settings = pluginHolder->getSettings();
    if (settings == nullptr || ! settings->containsKey ("WindowBounds"))
        return;

    const auto stored = settings->getValue ("WindowBounds");
    const auto bounds = parseWindowBounds (stored);

    // A text that names no usable rectangle leaves the window centred.
    if (bounds.isEmpty())
        return;

    // A fixed-size window takes only the stored position: stored "100 50 900 700" with a 600x400
    // editor moves the window to 100,50 and keeps 600x400.
    if (editorResizable)
    {
        const auto centred = getBounds();
        setBounds (bounds);

        // Should the framework still refuse the state, the window stays centred.
        if (! restoreWindowStateFromString (stored))
            setBounds (centred);
    }
    else
    {
        const auto moved = getBounds().withPosition (bounds.getPosition());
        if (getConstrainer() != nullptr)
            setBoundsConstrained (moved);
        else
            setBounds (moved);
    }
}

void StandaloneFilterWindow::keepOnScreen()
{
    auto* peer = getPeer();
    if (peer == nullptr || isFullScreen() || isMinimised())
        return;

    // The frame is added so the title bar counts. With a user area spanning x 0 to 1920, an outer
    // x of 1800 and width 400 give jmin(1800, 1520) = 1520, a shift of 280 left; a width of 2000
    // gives jmin(1800, -80) = -80, raised to 0.
    const auto frame = peer->getFrameSize();
    const auto outer = frame.addedTo (getScreenBounds());
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (outer);
    if (display == nullptr)
        return;

    const auto area = display->userArea;
    const auto x = juce::jmax (area.getX(), juce::jmin (outer.getX(), area.getRight() - outer.getWidth()));
    const auto y = juce::jmax (area.getY(), juce::jmin (outer.getY(), area.getBottom() - outer.getHeight()));

    if (x != outer.getX() || y != outer.getY())
        setTopLeftPosition (getX() + (x - outer.getX()), getY() + (y - outer.getY()));
}

void StandaloneFilterWindow::closeButtonPressed()
{
    // The window is not deleted here.
    juce::JUCEApplicationBase::quit();
}
} // namespace QvoStandalone
