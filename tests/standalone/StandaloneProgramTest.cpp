// The real standalone program, run as a child process on a virtual display of its own:
// start-up with and without a settings file, the window and the editor it shows, quitting
// by the close button and by signals, and what it leaves in its settings file.

#include "core/ControlTable.h"
#include "processor/PluginProcessor.h"
#include "standalone/ProgramHome.h"
#include "standalone/ProgramRunner.h"
#include "standalone/StandaloneFilterApp.h"
#include "support/HostileXml.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <sys/stat.h>

using namespace ProgramRunner;

namespace
{
constexpr int screenWidth = 1280;
constexpr int screenHeight = 1024;

float volumeOf (PluginProjectAudioProcessor& processor)
{
    return processor.getParameters()[findControlIndex ("sld_Volume")]->getValue();
}

/** The processor state of a processor whose volume stands at the given value, as the
    settings file keeps it. */
juce::String stateWithVolume (float volume)
{
    PluginProjectAudioProcessor processor;
    processor.getParameters()[findControlIndex ("sld_Volume")]->setValueNotifyingHost (volume);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state.toBase64Encoding();
}

/** The volume held by a stored processor state, or -1 when it cannot be restored. */
float volumeInState (const juce::String& encoded)
{
    juce::MemoryBlock state;
    if (! state.fromBase64Encoding (encoded) || state.getSize() == 0)
        return -1.0f;

    PluginProjectAudioProcessor processor;
    processor.getParameters()[findControlIndex ("sld_Volume")]->setValueNotifyingHost (0.999f);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    return volumeOf (processor);
}

/** How many different colours the window's picture holds below its title bar: an editor
    that painted itself shows many, an empty window one or two. */
int coloursBelowTitleBar (const juce::File& png)
{
    const auto image = juce::ImageFileFormat::loadFrom (png);
    if (! image.isValid())
        return 0;

    std::set<juce::uint32> colours;
    for (int y = 40; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return (int) colours.size();
}

/** Polls the program until the condition holds, or a bound far beyond any normal delay
    has passed. */
bool eventually (const std::function<bool()>& condition)
{
    return waitFor (condition, std::chrono::seconds (30), std::chrono::milliseconds (50));
}

/** Whether the window shows the editor, read back from the display: the program has
    started, built its surface and painted it. */
bool showsEditor (StandaloneRun& run, const WindowGeometry& window, const juce::String& pictureName)
{
    return coloursBelowTitleBar (run.screenshot (window.id, pictureName)) > 20;
}

/** Clicks the close button of the window's own title bar (the rightmost button). */
bool clickCloseButton (StandaloneRun& run, const WindowGeometry& window)
{
    return run.click (window.id, window.bounds.getWidth() - 20, 17);
}
} // namespace

TEST (StandaloneProgram, FirstStartShowsTheEditorCentredAndTheCloseButtonSavesEverything)
{
    VirtualDisplay display;
    ASSERT_TRUE (display.isRunning());
    ProgramHome home;

    StandaloneRun run (home.folder, display.getName(), "zw6-no-such-jack-server");
    ASSERT_TRUE (run.start());
    const auto window = run.waitForWindow();
    ASSERT_FALSE (window.bounds.isEmpty()) << run.getOutput();

    // No stored bounds: the window sits in the middle of the screen at the editor's size.
    EXPECT_NEAR (window.bounds.getCentreX(), screenWidth / 2, 2);
    EXPECT_NEAR (window.bounds.getCentreY(), screenHeight / 2, 2);
    EXPECT_GE (window.bounds.getWidth(), 716);
    EXPECT_GE (window.bounds.getHeight(), 537);

    eventually ([&] { return showsEditor (run, window, "first-start"); });
    const auto picture = run.screenshot (window.id, "first-start");
    EXPECT_GT (coloursBelowTitleBar (picture), 20) << "the window shows no editor";

    ASSERT_TRUE (clickCloseButton (run, window));
    auto status = run.waitForExit (8000);
    if (status == -1)
    {
        // A loaded virtual display now and then loses a click on a window that has just
        // appeared; the picture shows where the pointer was. One more click is allowed.
        run.screenshot (window.id, "close-button-click-lost");
        clickCloseButton (run, window);
        status = run.waitForExit (8000);
    }
    EXPECT_EQ (status, 0) << run.getOutput();

    // Without its own folder the program keeps its settings beside the processor's.
    EXPECT_FALSE (home.ownSettingsFolder().exists());
    const auto file = home.sharedSettingsFolder().getChildFile ("ZW6-II.settings");
    ASSERT_TRUE (file.existsAsFile());
    auto settings = openSettings (file);

    const auto bounds = juce::StringArray::fromTokens (settings->getValue ("WindowBounds"), " ", {});
    ASSERT_GE (bounds.size(), 4) << settings->getValue ("WindowBounds");
    EXPECT_EQ (bounds[0].getIntValue(), window.bounds.getX());
    EXPECT_EQ (bounds[1].getIntValue(), window.bounds.getY());
    EXPECT_EQ (bounds[2].getIntValue(), window.bounds.getWidth());
    EXPECT_EQ (bounds[3].getIntValue(), window.bounds.getHeight());

    EXPECT_NEAR (volumeInState (settings->getValue ("filterState")), 0.7f, 0.0005f) << "the factory program's volume";
    EXPECT_TRUE (settings->containsKey ("audioSetup"));
    EXPECT_EQ (settings->getValue ("audioSetup"), juce::String()) << "no device was chosen";
    EXPECT_EQ (settings->getValue ("shouldMuteInput"), juce::String ("1"));

    // The processor's own files are there too.
    for (auto name : { "ZW6-II.globals", "ZW6II.programs", "ROT_Presets.xml", "REV_Presets.xml" })
        EXPECT_TRUE (home.sharedSettingsFolder().getChildFile (name).existsAsFile()) << name;
}

TEST (StandaloneProgram, RestoresItsWindowAndStateAndSavesThemWhenTheSystemAsksItToQuit)
{
    struct Case
    {
        const char* name;
        int signal;
        bool ownFolder;          // a folder "ZW6-II" directly under ~/.config
        const char* storedBounds;
        // What a resizable editor's window becomes, and what it saves (empty: centred).
        juce::Rectangle<int> resizable;
        const char* resizableSaved;
        // A fixed-size editor's window only moves (empty: centred).
        juce::Point<int> fixedPosition;
        bool fixedMoves;
    };

    const Case cases[] = {
        { "interrupt, own folder", SIGINT, true, "40 60 900 700", { 40, 60, 900, 700 }, "40 60 900 700 ", { 40, 60 }, true },
        { "terminate, full screen", SIGTERM, false, "fs 10 20 1024 768", { 0, 0, screenWidth, screenHeight }, "fs 10 20 1024 768 ", { 10, 20 }, true },
        { "unusable bounds", SIGINT, true, "12 abc", {}, nullptr, {}, false },
    };

    // The window follows the editor that the processor makes: the same code runs here.
    bool editorResizable = false;
    juce::Rectangle<int> fixedWindowSize;
    {
        PluginProjectAudioProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        ASSERT_NE (editor, nullptr);
        editorResizable = editor->isResizable();
        // The window's own title bar (26) and a one-pixel border around a fixed-size editor.
        fixedWindowSize = { editor->getWidth() + 2, editor->getHeight() + 26 + 2 };
        processor.editorBeingDeleted (editor.get());
    }

    VirtualDisplay display;
    ASSERT_TRUE (display.isRunning());
    const auto storedState = stateWithVolume (0.123f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProgramHome home;
        const auto folder = c.ownFolder ? home.ownSettingsFolder() : home.sharedSettingsFolder();
        ASSERT_TRUE (folder.createDirectory());
        const auto file = folder.getChildFile ("ZW6-II.settings");
        {
            auto settings = openSettings (file);
            settings->setValue ("WindowBounds", c.storedBounds);
            settings->setValue ("filterState", storedState);
            ASSERT_TRUE (settings->save());
        }

        StandaloneRun run (home.folder, display.getName(), "zw6-no-such-jack-server");
        ASSERT_TRUE (run.start());
        const auto window = run.waitForWindow();
        ASSERT_FALSE (window.bounds.isEmpty()) << run.getOutput();

        // Looked at once the program has started and painted its editor, and, where the
        // window is to move, once it has moved.
        const bool moved = editorResizable ? ! c.resizable.isEmpty() : c.fixedMoves;
        const auto expected = editorResizable ? c.resizable : fixedWindowSize.withPosition (c.fixedPosition);
        EXPECT_TRUE (eventually ([&] { return showsEditor (run, window, "restoring"); })) << "the window shows no editor";
        if (moved)
            eventually ([&] { return run.getGeometry (window.id).bounds == expected; });

        const auto now = run.getGeometry (window.id).bounds;
        if (! moved)
        {
            EXPECT_NEAR (now.getCentreX(), screenWidth / 2, 2);
            EXPECT_NEAR (now.getCentreY(), screenHeight / 2, 2);
        }
        else if (editorResizable)
        {
            EXPECT_EQ (now, c.resizable);
        }
        else
        {
            EXPECT_EQ (now, fixedWindowSize.withPosition (c.fixedPosition));
        }

        run.screenshot (window.id, juce::String ("restored-") + juce::String (c.name).replace (" ", "-").removeCharacters (","));
        // A write to a socket whose other end went away (a JACK server that has just quit)
        // raises SIGPIPE: it must not end the program, which then quits as asked.
        run.signal (SIGPIPE);
        run.signal (c.signal);
        EXPECT_EQ (run.waitForExit(), 0) << run.getOutput();

        // Only the folder that was chosen holds a settings file.
        const auto other = (c.ownFolder ? home.sharedSettingsFolder() : home.ownSettingsFolder()).getChildFile ("ZW6-II.settings");
        EXPECT_FALSE (other.exists());

        auto settings = openSettings (file);
        EXPECT_NEAR (volumeInState (settings->getValue ("filterState")), 0.123f, 0.0005f);
        const auto saved = settings->getValue ("WindowBounds");
        if (! moved)
            EXPECT_FALSE (saved.startsWith ("12 ")) << saved;
        else if (editorResizable)
            EXPECT_TRUE (saved.startsWith (c.resizableSaved)) << saved;
        else
            EXPECT_TRUE (saved.startsWith (juce::String (c.fixedPosition.x) + " " + juce::String (c.fixedPosition.y) + " "
                                           + juce::String (fixedWindowSize.getWidth()) + " " + juce::String (fixedWindowSize.getHeight()) + " "))
                << saved;
    }
}

TEST (StandaloneProgram, AnUnreadableSettingsFileIsKeptAsideAndReplaced)
{
    VirtualDisplay display;
    ASSERT_TRUE (display.isRunning());
    ProgramHome home;

    ASSERT_TRUE (home.ownSettingsFolder().createDirectory());
    const auto file = home.ownSettingsFolder().getChildFile ("ZW6-II.settings");
    ASSERT_TRUE (file.replaceWithText ("<PROPERTIES><VALUE name=\"filterState\" val=\"12.abc"));

    StandaloneRun run (home.folder, display.getName(), "zw6-no-such-jack-server");
    ASSERT_TRUE (run.start());
    ASSERT_FALSE (run.waitForWindow().bounds.isEmpty()) << run.getOutput();
    run.signal (SIGTERM);
    EXPECT_EQ (run.waitForExit(), 0) << run.getOutput();

    const auto aside = home.ownSettingsFolder().getChildFile ("ZW6-II.settings.unreadable");
    ASSERT_TRUE (aside.existsAsFile());
    EXPECT_TRUE (aside.loadFileAsString().startsWith ("<PROPERTIES><VALUE"));

    auto settings = openSettings (file);
    EXPECT_TRUE (settings->isValidFile());
    EXPECT_TRUE (settings->containsKey ("WindowBounds"));
    EXPECT_TRUE (settings->containsKey ("filterState"));
}

TEST (StandaloneProgram, ASettingsFileBehindALinkStaysALinkAndASaveThatFailsIsTold)
{
    struct Case
    {
        const char* what;
        bool folderBackBeforeQuitting;
    };
    const Case cases[] = { { "the folder stays away", false }, { "the folder is back before the program ends", true } };

    VirtualDisplay display;
    ASSERT_TRUE (display.isRunning());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProgramHome home;
        ASSERT_TRUE (home.ownSettingsFolder().createDirectory());

        // The settings kept on a drive that is not mounted.
        const auto drive = home.folder.getChildFile ("removable-drive");
        const auto target = drive.getChildFile ("settings").getChildFile ("ZW6-II.settings");
        const auto file = home.ownSettingsFolder().getChildFile ("ZW6-II.settings");
        ASSERT_TRUE (target.createSymbolicLink (file, true));

        StandaloneRun run (home.folder, display.getName(), "zw6-no-such-jack-server");
        ASSERT_TRUE (run.start());
        ASSERT_FALSE (run.waitForWindow().bounds.isEmpty()) << run.getOutput();
        if (c.folderBackBeforeQuitting)
        {
            ASSERT_TRUE (target.getParentDirectory().createDirectory());
        }
        run.signal (SIGTERM);
        EXPECT_EQ (run.waitForExit(), 0) << run.getOutput();

        const auto output = run.getOutput();
        EXPECT_TRUE (file.isSymbolicLink() && file.getLinkedTarget() == target) << "the user's link was replaced";
        EXPECT_TRUE (output.contains ("The settings file " + file.getFullPathName() + " leads to " + target.getFullPathName()
                                      + ", which is in a folder that does not exist"))
            << output;

        const auto failure = "The settings file " + file.getFullPathName() + " could not be written.";
        if (c.folderBackBeforeQuitting)
        {
            EXPECT_FALSE (output.contains (failure)) << output;
            auto settings = openSettings (target);
            EXPECT_TRUE (settings->containsKey ("WindowBounds"));
            EXPECT_NEAR (volumeInState (settings->getValue ("filterState")), 0.7f, 0.0005f);
        }
        else
        {
            EXPECT_TRUE (output.contains (failure)) << output;
            EXPECT_FALSE (drive.exists()) << "the save made the folders the link leads through";
        }
    }
}

TEST (StandaloneProgram, ACrashLeavesTheCrashLogInTheSettingsFolder)
{
    VirtualDisplay display;
    ASSERT_TRUE (display.isRunning());

    ProgramHome home;
    StandaloneRun run (home.folder, display.getName(), "zw6-no-such-jack-server");
    ASSERT_TRUE (run.start());
    const auto window = run.waitForWindow();
    ASSERT_FALSE (window.bounds.isEmpty()) << run.getOutput();
    ASSERT_TRUE (eventually ([&] { return showsEditor (run, window, "before-crash"); })) << "the window shows the editor";

    // The handler writes from what it prepared beforehand, with neither the heap nor a
    // lock: a program that does not end is the handler stuck, a fault, never a run to try
    // again.
    run.signalMainThread (SIGSEGV);
    const auto status = run.waitForExit (30000);
    ASSERT_NE (status, -1) << "the program still runs 30 s after the crash: the handler is stuck\n" << run.getOutput();
    EXPECT_EQ (status, 128 + SIGKILL) << "the crash handler ends the program";

    const auto log = home.sharedSettingsFolder().getChildFile ("CrashLog.txt");
    ASSERT_TRUE (log.existsAsFile());
    const auto text = log.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("Stack trace recorded on ")) << text;
    EXPECT_TRUE (text.contains ("\r\nOperating system: ")) << text;
}

namespace
{
/** A settings file that would crash, hang or bloat a start that read it whole with the
    framework's recursive parser or decoded its processor state as it stands, or one that
    the start would read as empty and write over. */
enum class HostileSettings
{
    nestedDocument,      // 200,000 levels: the parser's recursion overflows the stack
    nestedDeviceState,   // 100,000 levels inside the device state, a document of its own
    fifo,                // never ends: opening it waits for a writer
    linkToDevice,        // a link to /dev/zero: read without end
    documentTypeEntity,  // an entity that names itself: the parser expands it without end
    documentTypeQuote,   // a quote left open in a declaration, before 200,000 levels
    stateCountNegative,  // a processor state of -1 bytes: room for nearly 2^64 is asked
    stateCountWrapped,   // 4294967291 bytes, read as the int -5
    stateCountHuge,      // 2,000,000,000 bytes named by four characters
    utf16LittleEndian,   // the user's keys in UTF-16 with its byte-order mark
    utf16BigEndian,
    mixedTextInAValue    // UTF-8 and a stray byte in one value: neither reading keeps it whole
};

/** What the program says of the file it moved aside ("could not be read (it ...)"), or
    nullptr when the file reads and stays. */
const char* reasonGiven (HostileSettings kind)
{
    switch (kind)
    {
        case HostileSettings::nestedDocument:     return "is nested too deeply";
        case HostileSettings::nestedDeviceState:  return nullptr;
        case HostileSettings::fifo:
        case HostileSettings::linkToDevice:       return "is not a regular file";
        case HostileSettings::documentTypeEntity:
        case HostileSettings::documentTypeQuote:  return "has a document type declaration";
        case HostileSettings::stateCountNegative:
        case HostileSettings::stateCountWrapped:
        case HostileSettings::stateCountHuge:     return "holds a processor state that cannot be decoded";
        case HostileSettings::utf16LittleEndian:
        case HostileSettings::utf16BigEndian:     return "is in an encoding the settings are not read in";
        case HostileSettings::mixedTextInAValue:  return "mixes UTF-8 with other bytes in one value";
    }
    return nullptr;
}

/** The text in UTF-16 with its byte-order mark, as some editors save it. */
juce::MemoryBlock utf16WithByteOrderMark (const juce::String& text, bool bigEndian)
{
    juce::MemoryOutputStream out;
    out.writeByte (bigEndian ? (char) 0xfe : (char) 0xff);
    out.writeByte (bigEndian ? (char) 0xff : (char) 0xfe);
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = (short) (juce::uint16) *p;
        if (bigEndian)
            out.writeShortBigEndian (c);
        else
            out.writeShort (c);
    }
    return out.getMemoryBlock();
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

class StandaloneHostileSettings : public ::testing::TestWithParam<HostileSettings> {};

juce::String deeplyNested (const juce::String& open, const juce::String& close, int depth)
{
    return juce::String::repeatedString (open, depth) + juce::String::repeatedString (close, depth);
}
} // namespace

TEST_P (StandaloneHostileSettings, TheProgramStartsAndKeepsARefusedFileAside)
{
    VirtualDisplay display;
    ASSERT_TRUE (display.isRunning());
    ProgramHome home;

    ASSERT_TRUE (home.ownSettingsFolder().createDirectory());
    const auto file = home.ownSettingsFolder().getChildFile ("ZW6-II.settings");
    const auto kind = GetParam();

    switch (kind)
    {
        case HostileSettings::nestedDocument:
            ASSERT_TRUE (file.replaceWithText ("<PROPERTIES>" + deeplyNested ("<x>", "</x>", 200000) + "</PROPERTIES>"));
            break;
        case HostileSettings::nestedDeviceState:
            // Opening tags alone: the framework's attribute reader grows its text once per
            // entity, so closing tags too would only make the file slow to read.
            ASSERT_TRUE (file.replaceWithText ("<PROPERTIES><VALUE name=\"audioSetup\" val=\""
                                               + juce::String::repeatedString ("&lt;x>", 100000) + "\"/></PROPERTIES>"));
            break;
        case HostileSettings::fifo:
            ASSERT_EQ (mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
            break;
        case HostileSettings::linkToDevice:
            ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (file, true));
            break;
        case HostileSettings::documentTypeEntity:
        case HostileSettings::documentTypeQuote:
            ASSERT_TRUE (file.replaceWithText (HostileXml::documentTypeForms ("<PROPERTIES><VALUE name=\"x\" val=\"1\"/>")
                                                   [kind == HostileSettings::documentTypeEntity ? 0 : 1].text));
            break;
        case HostileSettings::stateCountNegative:
        case HostileSettings::stateCountWrapped:
        case HostileSettings::stateCountHuge:
        {
            const auto count = kind == HostileSettings::stateCountNegative ? "-1"
                             : kind == HostileSettings::stateCountWrapped  ? "4294967291"
                                                                           : "2000000000";
            ASSERT_TRUE (file.replaceWithText (juce::String ("<PROPERTIES><VALUE name=\"filterState\" val=\"") + count
                                               + ".AAAA\"/></PROPERTIES>"));
            break;
        }
        case HostileSettings::utf16LittleEndian:
        case HostileSettings::utf16BigEndian:
        {
            const auto text = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<PROPERTIES>\n"
                              "  <VALUE name=\"WindowBounds\" val=\"40 60 900 700\"/>\n"
                              "  <VALUE name=\"filterState\" val=\"" + stateWithVolume (0.123f) + "\"/>\n"
                              "  <VALUE name=\"organistsOwnNote\" val=\"the Sunday registrations\"/>\n"
                              "</PROPERTIES>\n";
            const auto bytes = utf16WithByteOrderMark (text, kind == HostileSettings::utf16BigEndian);
            ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
            break;
        }
        case HostileSettings::mixedTextInAValue:
        {
            const char text[] = "<PROPERTIES><VALUE name=\"WindowBounds\" val=\"40 60 900 700\"/>"
                                "<VALUE name=\"organistsOwnNote\" val=\"\xc3\x9c" "bung \xe9t\xe9\"/></PROPERTIES>";
            ASSERT_TRUE (file.replaceWithData (text, sizeof (text) - 1));
            break;
        }
    }

    // A FIFO or a link to a device is no content to compare.
    const bool regular = kind != HostileSettings::fifo && kind != HostileSettings::linkToDevice;
    const auto original = regular ? bytesOf (file) : juce::MemoryBlock();

    StandaloneRun run (home.folder, display.getName(), "zw6-no-such-jack-server");
    ASSERT_TRUE (run.start());
    ASSERT_FALSE (run.waitForWindow().bounds.isEmpty()) << "no window: " << run.getOutput();
    run.signal (SIGTERM);
    EXPECT_EQ (run.waitForExit(), 0) << run.getOutput();

    // The refused file itself (not what a link points at) is kept for the user; the
    // device state is only one value of a file that reads, so that file stays in place.
    const auto aside = home.ownSettingsFolder().getChildFile ("ZW6-II.settings.unreadable");
    struct stat info {};
    const bool keptAside = ::lstat (aside.getFullPathName().toRawUTF8(), &info) == 0;
    const auto* reason = reasonGiven (kind);
    if (reason == nullptr)
    {
        EXPECT_FALSE (keptAside);
        EXPECT_FALSE (run.getOutput().contains ("could not be read")) << run.getOutput();
    }
    else
    {
        ASSERT_TRUE (keptAside) << run.getOutput();
        EXPECT_EQ (kind == HostileSettings::fifo, S_ISFIFO (info.st_mode));
        EXPECT_EQ (kind == HostileSettings::linkToDevice, S_ISLNK (info.st_mode));

        // What the user had is kept as it was, and the program says where.
        if (regular)
        {
            EXPECT_TRUE (bytesOf (aside) == original);
        }
        EXPECT_TRUE (run.getOutput().contains ("The standalone settings file " + file.getFullPathName() + " could not be read (it "
                                               + reason + ") and was moved to " + aside.getFullPathName()))
            << run.getOutput();
    }

    // The program ran on its defaults and saved them in a file that reads again.
    auto settings = openSettings (file);
    EXPECT_TRUE (settings->isValidFile());
    EXPECT_TRUE (settings->containsKey ("WindowBounds"));
    EXPECT_NEAR (volumeInState (settings->getValue ("filterState")), 0.7f, 0.0005f) << "the factory program's volume";
}

INSTANTIATE_TEST_SUITE_P (Cases, StandaloneHostileSettings,
                          ::testing::Values (HostileSettings::nestedDocument, HostileSettings::nestedDeviceState,
                                             HostileSettings::fifo, HostileSettings::linkToDevice,
                                             HostileSettings::documentTypeEntity, HostileSettings::documentTypeQuote,
                                             HostileSettings::stateCountNegative, HostileSettings::stateCountWrapped,
                                             HostileSettings::stateCountHuge, HostileSettings::utf16LittleEndian,
                                             HostileSettings::utf16BigEndian, HostileSettings::mixedTextInAValue),
                          [] (const auto& tested)
                          {
                              switch (tested.param)
                              {
                                  case HostileSettings::nestedDocument:    return std::string ("NestedDocument");
                                  case HostileSettings::nestedDeviceState: return std::string ("NestedDeviceState");
                                  case HostileSettings::fifo:              return std::string ("Fifo");
                                  case HostileSettings::linkToDevice:      return std::string ("LinkToDevice");
                                  case HostileSettings::documentTypeEntity: return std::string ("DocumentTypeEntity");
                                  case HostileSettings::documentTypeQuote: return std::string ("DocumentTypeQuote");
                                  case HostileSettings::stateCountNegative: return std::string ("StateCountNegative");
                                  case HostileSettings::stateCountWrapped: return std::string ("StateCountWrapped");
                                  case HostileSettings::stateCountHuge:    return std::string ("StateCountHuge");
                                  case HostileSettings::utf16LittleEndian: return std::string ("Utf16LittleEndian");
                                  case HostileSettings::utf16BigEndian:    return std::string ("Utf16BigEndian");
                                  case HostileSettings::mixedTextInAValue: return std::string ("MixedTextInAValue");
                              }
                              return std::string();
                          });
