// Each action message, posted as its senders post it, and what the surface shows after it
// arrived on the message thread.

#include "tests/ui/editor/EditorTestSupport.h"

#include "miditools/player/MidiFilePlayer.h"
#include "miditools/takes/MidiSessionRecorder.h"
#include "miditools/monitors/VoiceMonitor.h"
#include "processor/ProgramBank.h"
#include "services/QvoJuceAudioPlayer.h"
#include "services/QvoNotificationSystem.h"
#include "ui/editor/EditPageCoverMasks.h"
#include "widgets/CoverMaskComponent.h"
#include "widgets/QvoCustomComboBox.h"
#include "widgets/QvoDialogWindow.h"
#include "miditools/monitors/QvoMidiChordDetector.h"
#include "resources/EmbeddedResources.h"
#include "ui/ComponentWithXMLContent.h"

using namespace EditorTest;

namespace
{
// Returns false when no button with this ID is found, so a test can assert that a button is dark
// without checking for null first.
bool isLit (PluginProjectAudioProcessorEditor& editor, const juce::String& id)
{
    auto* button = find<juce::Button> (editor, id);
    return button != nullptr && button->getToggleState();
}

// Gathers the IDs of every toggled-on button whose ID starts with the prefix, across all panels. A
// whole button group is checked at once, even when its buttons sit on several pages.
juce::StringArray litButtons (PluginProjectAudioProcessorEditor& editor, const juce::String& prefix)
{
    juce::StringArray lit;
    // Held in a std::function because the lambda calls itself, and a plain auto lambda cannot name
    // itself in its own body.
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
    {
        // A prefix such as "btn_OctUpper" matches btn_OctUpperHi and btn_OctUpperNO alike;
        // addIfNotAlreadyThere lists a button that stands on several pages only once.
        if (auto* b = dynamic_cast<juce::Button*> (&c))
            if (c.getComponentID().startsWith (prefix) && b->getToggleState())
                lit.addIfNotAlreadyThere (c.getComponentID());
        // Children are walked whether or not they are visible, so buttons on pages not now shown
        // are counted too.
        for (auto* child : c.getChildren())
            walk (*child);
    };
    // The search starts at the surface's panels, not at the editor, so only buttons under those
    // panels can be found.
    for (auto* panel : editor.getSurface()->getPanels())
        walk (*panel);
    // Sorting makes the result independent of walk order, so it can be compared with an expected
    // array.
    lit.sort (false);
    return lit;
}

// Writes a tenth of a second of stereo 16-bit WAV at 44.1 kHz (4410 frames), with a tone on the
// left channel and silence on the right.
juce::File writeWav (const juce::File& file)
{
    // Deleted first because juce::FileOutputStream writes after any existing content instead of
    // truncating it.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // The writer owns the output stream; the file is completed when the writer is destroyed as the
    // function returns, before the caller reads it.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 2, 16, {}, 0));
    juce::AudioBuffer<float> tone (2, 4410);
    // Amplitude 0.2 at 0.05 radians per sample, about 351 Hz at 44.1 kHz; the comma operator sets
    // both channels in one statement.
    for (int i = 0; i < tone.getNumSamples(); ++i)
        tone.setSample (0, i, 0.2f * std::sin (0.05f * (float) i)), tone.setSample (1, i, 0.0f);
    writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    return file;
}
} // namespace

TEST (EditorMessages, AutomationMovesTheWidgetsThatShowIt)
{
    FreshProcessor fresh;
    auto& editor = fresh.openEditor();

    // controlId names the parameter that is moved, and shown is the value in the widget's own
    // terms. For sliders that is the slider value (0.6 of the chorus shows as 3.0), for buttons on
    // or off, and for combo boxes the selected ID.
    struct Case { const char* controlId; float normalised; const char* widgetId; double shown; };
    const Case cases[] {
        { "sld_Volume", 0.25f, "sld_Volume", 0.25 },
        { "sld_VibratoChorus", 0.6f, "sld_VibratoChorus", 3.0 },
        { "sld_db_up_a3", 0.375f, "sld_db_up_a3", 0.375 },
        { "sld_DelayTime", 0.8f, "sld_DelayTime", 0.8 },
        { "btn_TabPercussion", 0.0f, "btn_TabPercussion", 0.0 },
        { "btn_TabVibratoUpper", 1.0f, "btn_TabVibratoUpper", 1.0 },
        { "cmb_SplitNote", 12.0f / 36.0f, "cmb_SplitNote", 61.0 },
        { "cmb_Generator", 13.0f / 22.0f, "cmb_Generator", 14.0 },
        { "cmb_LimiterRatio", 1.0f / 3.0f, "cmb_LimiterRatio", 2.0 },
    };

    for (const auto& c : cases)
    {
        // Moved as a host would automate it; the widgets learn of it through a message, so the
        // queue is pumped before reading them.
        fresh.parameter (c.controlId).setValueNotifyingHost (c.normalised);
        MessagePump::drain (3);

        // The component type found decides which value is read, and a widget of any other type
        // fails the case instead of passing unchecked.
        auto* widget = findFirst (*editor.getSurface(), c.widgetId);
        ASSERT_NE (widget, nullptr) << c.widgetId;
        if (auto* slider = dynamic_cast<juce::Slider*> (widget))
            EXPECT_NEAR (slider->getValue(), c.shown, 1.0e-6) << c.controlId;
        else if (auto* button = dynamic_cast<juce::Button*> (widget))
            EXPECT_EQ (button->getToggleState(), c.shown > 0.0) << c.controlId;
        else if (auto* box = dynamic_cast<QvoCustomComboBox*> (widget))
            EXPECT_EQ (box->getSelectedId(), (int) c.shown) << c.controlId;
        else
            ADD_FAILURE() << "no value shown by " << c.widgetId;
    }

    // A widget that stands on several pages shows the value on each of them.
    fresh.parameter ("sld_Bass").setValueNotifyingHost (0.9f);
    MessagePump::drain (3);
    juce::Array<juce::Component*> basses;
    // findAll collects every component with this ID. Requiring at least two sliders proves that
    // the value reaches each page the knob stands on.
    findAll (*editor.getSurface(), juce::String ("sld_Bass"), basses);
    int knobs = 0;
    for (auto* bass : basses)
        if (auto* knob = dynamic_cast<juce::Slider*> (bass))
        {
            ++knobs;
            EXPECT_NEAR (knob->getValue(), 0.9, 1.0e-6);
        }
    EXPECT_GE (knobs, 2);
}

TEST (EditorMessages, OctaveAndPresetParametersLightOneButtonOfTheirGroup)
{
    FreshProcessor fresh;
    auto& editor = fresh.openEditor();

    // Each of these combo parameters is shown as a group of buttons with one lit. LowerPreset at
    // 10/11 is index 10, which lights the A button, and the B press below returns 11.
    fresh.parameter ("cmb_UpperOctave").setValueNotifyingHost (1.0f);
    fresh.parameter ("cmb_LowerOctave").setValueNotifyingHost (0.0f);
    fresh.parameter ("cmb_UpperPreset").setValueNotifyingHost (0.0f);
    fresh.parameter ("cmb_LowerPreset").setValueNotifyingHost (10.0f / 11.0f);
    MessagePump::drain (3);
    EXPECT_EQ (litButtons (editor, "btn_OctUpper"), juce::StringArray ("btn_OctUpperHi"));
    EXPECT_EQ (litButtons (editor, "btn_OctLower"), juce::StringArray ("btn_OctLowerLo"));
    EXPECT_EQ (litButtons (editor, "btn_DbPresetUpper"), juce::StringArray ("btn_DbPresetUpper0"));
    EXPECT_EQ (litButtons (editor, "btn_DbPresetLower"), juce::StringArray ("btn_DbPresetLowerA"));

    // The press operations light the pressed button and give its number.
    EXPECT_EQ (editor.pressUpperDrawbarPresetButton ("btn_DbPresetUpper7"), 7);
    EXPECT_EQ (litButtons (editor, "btn_DbPresetUpper"), juce::StringArray ("btn_DbPresetUpper7"));
    EXPECT_EQ (editor.pressLowerDrawbarPresetButton ("btn_DbPresetLowerB"), 11);
    EXPECT_EQ (litButtons (editor, "btn_DbPresetLower"), juce::StringArray ("btn_DbPresetLowerB"));
    EXPECT_EQ (editor.pressUpperOctaveButton ("btn_OctUpperNO"), 0);
    EXPECT_EQ (litButtons (editor, "btn_OctUpper"), juce::StringArray ("btn_OctUpperNO"));

    // Out of range lights none.
    editor.showUpperOctave (2);
    EXPECT_TRUE (litButtons (editor, "btn_OctUpper").isEmpty());
    editor.showLowerDrawbarPreset (12);
    EXPECT_TRUE (litButtons (editor, "btn_DbPresetLower").isEmpty());
}

TEST (EditorMessages, UpdateParameterTakesOnlyAnIndexOfTheTable)
{
    FreshProcessor fresh;
    auto& editor = fresh.openEditor();
    auto* volume = find<juce::Slider> (editor, "sld_Volume");
    auto* chorus = find<juce::Slider> (editor, "sld_VibratoChorus");
    ASSERT_NE (volume, nullptr);
    ASSERT_NE (chorus, nullptr);

    // Values changed without telling anyone; only the message shows them.
    const double volumeShown = volume->getValue(), chorusShown = chorus->getValue();
    // The new values must differ from what is shown, or the checks below could not tell an update
    // from no update.
    ASSERT_NE (volumeShown, 0.8);
    ASSERT_NE (chorusShown, 1.0);
    // setValue changes the parameter without notifying anyone, so the widgets can only change
    // through the messages sent below.
    fresh.parameter ("sld_Volume").setValue (0.8f);
    fresh.parameter ("sld_VibratoChorus").setValue (0.2f);
    // A number past the table, a negative number, a non-number, an overflowing number, a wrongly
    // cased name and unrelated messages must all leave the widgets as they were.
    for (const char* ignored : { "UpdateParameter=147", "UpdateParameter=-1", "UpdateParameter=x",
                                 "UpdateParameter=99999999999999", "updateparameter=0", "grabKeyboardFocus", "Hello" })
        fresh.processor->sendActionMessage (ignored);
    MessagePump::drain (3);
    EXPECT_EQ (volume->getValue(), volumeShown);
    EXPECT_EQ (chorus->getValue(), chorusShown);

    // Only the chorus parameter is refreshed; 0.2 shows as 1.0, on the same scale as 0.6 showing
    // 3.0 above.
    fresh.processor->sendActionMessage ("UpdateParameter=53");
    MessagePump::drain (3);
    EXPECT_NEAR (chorus->getValue(), 1.0, 1.0e-6);

    // No number reads as parameter 0.
    fresh.processor->sendActionMessage ("UpdateParameter=");
    MessagePump::drain (3);
    EXPECT_NEAR (volume->getValue(), 0.8, 1.0e-6);
}

TEST (EditorMessages, TheEngineSwitchesCoverTheirEditPages)
{
    FreshProcessor fresh;
    auto& editor = fresh.openEditor();
    auto* organMask = editor.getCoverMasks().getOrganMask();
    auto* effectsMask = editor.getCoverMasks().getEffectsMask();
    ASSERT_NE (organMask, nullptr);
    ASSERT_NE (effectsMask, nullptr);
    EXPECT_FALSE (organMask->isVisible());
    // The hole counts are the masks' gaps through which controls that stay usable remain visible.
    EXPECT_EQ (organMask->holes.size(), 3);
    EXPECT_EQ (effectsMask->holes.size(), 7);
    EXPECT_EQ (organMask->getParentComponent(), editor.getSurface()->getPanel ("panel_edit_organ"));

    // Switching the organ version shows only the organ mask; AmpSelection at 1/3 then shows the
    // effects mask as well.
    fresh.parameter ("btn_OrganVersion1").setValueNotifyingHost (1.0f);
    MessagePump::drain (3);
    EXPECT_TRUE (organMask->isVisible());
    EXPECT_FALSE (effectsMask->isVisible());

    fresh.parameter ("sld_AmpSelection").setValueNotifyingHost (1.0f / 3.0f);
    MessagePump::drain (3);
    EXPECT_TRUE (effectsMask->isVisible());

    // Opening an edit page takes a new picture of that page under a mask that shows (the
    // switch above was made while the main page was open).
    const auto mainPagePicture = effectsMask->getSnapshot().createCopy();
    editor.getSurface()->showPanelById ("panel_edit_effects");
    // Called directly, so the mask is refreshed at once, as if the message had arrived from the
    // queue.
    editor.actionListenerCallback ("UpdateCoverMask");
    MessagePump::drain (3);
    const auto effectsPagePicture = effectsMask->getSnapshot();
    ASSERT_TRUE (effectsPagePicture.isValid());
    EXPECT_TRUE (effectsMask->isVisible());
    double difference = 0.0;
    // A 400 by 120 area that the mask covers. The mean brightness difference over its 48000 pixels
    // must exceed 0.05 to show that the picture was retaken from the effects page.
    const juce::Rectangle<int> covered (300, 180, 400, 120);
    for (int y = covered.getY(); y < covered.getBottom(); ++y)
        for (int x = covered.getX(); x < covered.getRight(); ++x)
            difference += std::abs (mainPagePicture.getPixelAt (x, y).getBrightness() - effectsPagePicture.getPixelAt (x, y).getBrightness());
    EXPECT_GT (difference / (covered.getWidth() * covered.getHeight()), 0.05) << "the mask still shows the page it covered before";
    // Written to the output folder for inspection only; nothing checks this file.
    const auto picture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    auto file = outputFolder().getChildFile ("effects-page-covered.png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (picture, out);

    // Turning both switches back hides both masks, so the covering follows the parameters both
    // ways.
    fresh.parameter ("btn_OrganVersion1").setValueNotifyingHost (0.0f);
    fresh.parameter ("sld_AmpSelection").setValueNotifyingHost (0.0f);
    MessagePump::drain (3);
    EXPECT_FALSE (organMask->isVisible());
    EXPECT_FALSE (effectsMask->isVisible());
}

TEST (EditorMessages, ProgramChangedSelectsTheProgramOrSaysThereIsNone)
{
    FreshProcessor fresh;
    auto& editor = fresh.openEditor();
    auto* selector = find<QvoCustomComboBox> (editor, "cmb_SelectProgram");
    ASSERT_NE (selector, nullptr);
    ASSERT_GT (fresh.processor->programManager->getNumPrograms(), 5);

    // The selector's IDs run one above the program index, so program 5 is ID 6. The change arrives
    // asynchronously, hence the wait.
    fresh.processor->setCurrentProgram (5);
    EXPECT_TRUE (MessagePump::until ([&] { return selector->getSelectedId() == 6; }));
    EXPECT_EQ (selector->getSelectedId(), 6);

    // The current program deleted: no program is current.
    ASSERT_TRUE (fresh.processor->programManager->deleteProgram (5));
    fresh.processor->sendActionMessage ("ProgramChanged");
    MessagePump::drain (3);
    EXPECT_EQ (selector->getText(), juce::String ("Empty Program"));
}

TEST (EditorMessages, PlayersShowTheirState)
{
    FreshProcessor fresh;
    auto& p = *fresh.processor;
    auto& editor = fresh.openEditor();

    // The audio player: a playlist of two files, the second current.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zw6-editor-songs");
    folder.createDirectory();
    auto& player = *p.audioPlayer;
    player.playlist.add (juce::URL (writeWav (folder.getChildFile ("a.wav"))));
    player.playlist.add (juce::URL (writeWav (folder.getChildFile ("b.wav"))));
    // Index 1 is the second file, which the song list shows as selected ID 2; the solo flags are
    // set directly and read back later through UpdateUI.
    player.currentIndex = 1;
    player.soloLeft = true;
    player.soloRight = false;
    // The player's state was changed without any notice; this message makes the editor rebuild the
    // song list from the playlist's file names.
    p.sendActionMessage ("UpdateAudioPlayer");
    MessagePump::drain (3);

    auto* songs = find<QvoCustomComboBox> (editor, "cmb_AudioPlayer_SongList");
    ASSERT_NE (songs, nullptr);
    ASSERT_EQ (songs->getNumItems(), 2);
    EXPECT_EQ (songs->getItemText (0), juce::String ("a.wav"));
    EXPECT_EQ (songs->getItemText (1), juce::String ("b.wav"));
    EXPECT_EQ (songs->getSelectedId(), 2);
    auto* auxPlay = editor.getSurface()->findPanelChild ("btn_AudioPlayer_AuxPlay");
    ASSERT_NE (auxPlay, nullptr);
    EXPECT_TRUE (auxPlay->isVisible());
    EXPECT_FLOAT_EQ (auxPlay->getAlpha(), 0.2f);
    auto* playerButton = editor.getSurface()->findPanelChild ("btn_AudioPlayer");
    ASSERT_NE (playerButton, nullptr);
    EXPECT_FLOAT_EQ (playerButton->getAlpha(), 0.4f);
    EXPECT_EQ (player.getParentComponent(), editor.getSurface()->getPanel ("panel_audioplayer"));

    // Called directly and synchronously, so the solo buttons can be read at once without pumping.
    editor.actionListenerCallback ("UpdateUI");
    EXPECT_TRUE (isLit (editor, "btn_AudioPlayer_Solo_L"));
    EXPECT_FALSE (isLit (editor, "btn_AudioPlayer_Solo_R"));

    // The MIDI file player: a file loaded and played, then its state shown.
    juce::MidiMessageSequence track;
    // One note held for 960 ticks, which is two quarter notes at 480 ticks per quarter.
    track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    track.addEvent (juce::MidiMessage::noteOff (1, 60), 960);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);
    const auto midiFile = folder.getChildFile ("tune.mid");
    midiFile.deleteFile();
    {
        juce::FileOutputStream out (midiFile);
        midi.writeTo (out);
    }
    ASSERT_TRUE (p.midiFilePlayer->loadFile (midiFile.getFullPathName()));
    p.sendActionMessage ("PlayExternalMidifile");
    MessagePump::drain (3);
    EXPECT_TRUE (p.midiFilePlayer->isPlaying());
    EXPECT_TRUE (voiceMonitorOf (p, editor)->isShowingSequence());

    // UpdateSequencer lights the play button from the player's own state, so it turns dark after
    // playback is stopped.
    p.sendActionMessage ("UpdateSequencer");
    MessagePump::drain (3);
    EXPECT_TRUE (isLit (editor, "btn_Audition_Play"));
    p.midiFilePlayer->setPlaying (false);
    p.sendActionMessage ("UpdateSequencer");
    MessagePump::drain (3);
    EXPECT_FALSE (isLit (editor, "btn_Audition_Play"));
    folder.deleteRecursively();
}

TEST (EditorMessages, AuditionPlaysTheRecordingOnlyWhenTheRecorderIsOn)
{
    FreshProcessor fresh;
    auto& p = *fresh.processor;
    auto& editor = fresh.openEditor();
    auto* surface = editor.getSurface();

    // Recorder off: recording stops and the page opens, nothing plays.
    p.sessionRecorder->recording = true;
    editor.sendActionMessage ("AuditionMidiFile");
    MessagePump::drain (3);
    EXPECT_FALSE (p.sessionRecorder->recording.load());
    EXPECT_FALSE (p.midiFilePlayer->isPlaying());
    EXPECT_EQ (surface->getTabs().getCurrentTabName(), juce::String ("AUDITION"));

    // Recorder on with notes recorded through the processor: the recording plays.
    surface->showPanel ("MAIN");
    p.sessionRecorderOn = true;
    p.setSessionRecorderEnabled (true);
    p.prepareToPlay (44100.0, 512);
    // Twenty blocks of 512 samples: the note starts in block 2 and ends in block 12, 5120 samples
    // later, about 0.116 s at 44.1 kHz.
    for (int block = 0; block < 20; ++block)
    {
        juce::AudioBuffer<float> audio (2, 512);
        juce::MidiBuffer midi;
        if (block == 2)
            midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 10);
        if (block == 12)
            midi.addEvent (juce::MidiMessage::noteOff (1, 64), 10);
        p.processBlock (audio, midi);
    }
    p.releaseResources();
    // Lets any messages the recorder posted during processing arrive before auditioning.
    MessagePump::drain (3);
    editor.sendActionMessage ("AuditionMidiFile");
    MessagePump::drain (3);
    EXPECT_TRUE (p.midiFilePlayer->isPlaying());
    EXPECT_TRUE (voiceMonitorOf (p, editor)->isShowingSequence());
    EXPECT_FALSE (p.sessionRecorder->recording.load());
    EXPECT_EQ (surface->getTabs().getCurrentTabName(), juce::String ("AUDITION"));
    p.midiFilePlayer->setPlaying (false);
}

TEST (EditorMessages, NotificationsRingTheBellOnlyWhenThereAreUnreadOnes)
{
    FreshProcessor fresh;
    auto& p = *fresh.processor;
    auto& editor = fresh.openEditor();
    auto& bell = *p.notificationSystem;
    auto* firstPage = editor.getSurface()->getTabs().getTabContentComponent (0);

    // With no unread notifications, the message does not place the bell on the first page.
    bell.unread.clear();
    p.sendActionMessage ("ShowNotifications");
    MessagePump::drain (3);
    EXPECT_NE (bell.getParentComponent(), firstPage);

    bell.unread.add ({ 7, "2026-12-01", "A new factory bank", "https://zw6.invalid/news" });
    bell.refresh();
    p.sendActionMessage ("ShowNotifications");
    MessagePump::drain (3);
    // One unread notification puts the bell and its popup on the first tab page, at the same
    // bounds, with the bell swinging.
    EXPECT_EQ (bell.getParentComponent(), firstPage);
    EXPECT_EQ (bell.getBounds(), juce::Rectangle<int> (40, 185, 32, 32));
    EXPECT_TRUE (bell.isVisible());
    EXPECT_FLOAT_EQ (bell.swingSpeed, 1.0f);
    ASSERT_NE (bell.popup, nullptr);
    EXPECT_EQ (bell.popup->getParentComponent(), firstPage);
    EXPECT_EQ (bell.popup->getBounds(), bell.getBounds());
}

TEST (EditorMessages, TheChordShownIsTheOneCarriedByTheMessage)
{
    FreshProcessor fresh;
    auto& p = *fresh.processor;
    auto& editor = fresh.openEditor();

    // Without a keyboard window there is nothing to show it on.
    p.chordDetector->sendActionMessage ("CHORD=Cmaj7");
    MessagePump::drain (3);

    // The keyboard window, built from the shipped keyboard layout.
    editor.setKeyboardWindowVisible (true);
    ASSERT_NE (editor.getKeyboardWindow(), nullptr);
    auto* label = editor.getKeyboardWindow()->getContent()->getLabel ("lbl_Chord");
    ASSERT_NE (label, nullptr);

    // The detector names a chord and posts it.
    p.chordDetector->heldNotes.fill (0);
    // Only these three keys are held; analyse names the chord and posts it, and the label is
    // expected to show that same name.
    p.chordDetector->heldNotes[62] = p.chordDetector->heldNotes[65] = p.chordDetector->heldNotes[69] = 1;
    p.chordDetector->analyse();
    MessagePump::drain (3);
    const juce::String detectorsName (p.chordDetector->getChordName());
    ASSERT_TRUE (detectorsName.isNotEmpty());
    EXPECT_EQ (label->getText(), detectorsName);

    // A message names another chord while the detector still holds its own: the label
    // shows the message's.
    p.chordDetector->sendActionMessage ("CHORD=Cmaj7");
    MessagePump::drain (3);
    EXPECT_EQ (label->getText(), juce::String ("Cmaj7"));
    EXPECT_EQ (juce::String (p.chordDetector->getChordName()), detectorsName);

    editor.setKeyboardWindowVisible (false);
}

TEST (EditorMessages, AnAudioFileThatDecodesToGarbageIsToldOnce)
{
    FreshProcessor fresh;
    auto& p = *fresh.processor;
    // Prepared before the editor opens, so the player can be fed through processBlock from the
    // first file on.
    p.prepareToPlay (44100.0, 512);
    auto& editor = fresh.openEditor();
    auto& dialog = editor.getDialog();
    auto& player = *p.audioPlayer;

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zw6-editor-garbage");
    folder.deleteRecursively();
    folder.createDirectory();

    // Two seconds of a 32-bit float WAV: a quiet tone, then, from goodFrames on, values
    // no recording holds.
    const auto writeFile = [&] (const juce::String& name, int goodFrames)
    {
        const auto file = folder.getChildFile (name);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 2, 32, {}, 0));
        // 88200 frames is two seconds at 44.1 kHz; in 32-bit float, 3.0e30 is stored as written,
        // far outside the usual ±1 range.
        juce::AudioBuffer<float> samples (2, 88200);
        for (int i = 0; i < samples.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                samples.setSample (ch, i, i < goodFrames ? 0.2f * std::sin (0.05f * (float) i) : 3.0e30f);
        writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
        return file;
    };

    struct Case
    {
        const char* name;
        int goodFrames;
        int timesTold;
    };
    // timesTold is how many FILE ERROR dialogs each file may raise. The last case proves that a
    // later bad file is reported again after an earlier one.
    const Case cases[] {
        { "Garbage From The Start.wav", 0, 1 },
        { "Garbage After A Second.wav", 44100, 1 },
        { "A Sound File.wav", 88200, 0 },
        { "More Garbage.wav", 22050, 1 },   // the next file is told of again
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = writeFile (c.name, c.goodFrames);
        ASSERT_TRUE (player.loadFile (juce::URL (file)));
        ASSERT_TRUE (player.transport.isPlaying());

        // The whole file plays through the processor, and the messages it sends are
        // delivered; the user closes each dialog as it comes.
        int told = 0;
        juce::String text;
        bool ended = false;
        // 4000 blocks of 512 samples is about 46 seconds, well past the two-second file. A stopped
        // transport rewound to 0 marks its end.
        for (int block = 0; block < 4000 && ! ended; ++block)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);
            MessagePump::drain();
            ended = ! player.transport.isPlaying() && player.transport.getCurrentPosition() == 0.0;

            if (dialog.isVisible() && dialog.getTitle() == "FILE ERROR")
            {
                ++told;
                text = dialog.getText();
                // Only the first case waits for the dialog to finish fading in and saves a picture
                // of it.
                if (c.goodFrames == 0)
                {
                    MessagePump::until ([&] { return ! juce::Desktop::getInstance().getAnimator().isAnimating (&dialog); });   // faded in
                    const auto shot = outputFolder().getChildFile ("audio-player-garbage-told.png");
                    shot.deleteFile();
                    juce::FileOutputStream out (shot);
                    juce::PNGImageFormat().writeImageToStream (editor.createComponentSnapshot (editor.getLocalBounds()), out);
                }
                // Closed at once, as a user would, so a second report for the same file would show
                // up as a second count.
                dialog.hideDialog();
                EXPECT_TRUE (MessagePump::until ([&] { return ! dialog.isVisible(); }));
            }
        }
        ASSERT_TRUE (ended) << "the file played to its end";
        // Garbage found is told once the notice is taken; the end of the file is shown
        // once its message has been delivered, and nothing else comes.
        EXPECT_TRUE (MessagePump::until ([&] { return ! player.hasGarbageNotice(); }));
        MessagePump::drain (3);
        told += dialog.isVisible() && dialog.getTitle() == "FILE ERROR" ? 1 : 0;

        EXPECT_EQ (told, c.timesTold);
        if (c.timesTold > 0)
        {
            EXPECT_TRUE (text.contains (c.name)) << text;
            EXPECT_TRUE (text.contains ("silence")) << text;
        }
        // Closed before the next file, so a leftover dialog cannot be counted against it.
        dialog.hideDialog();
        MessagePump::drain (3);
    }
    folder.deleteRecursively();
}
