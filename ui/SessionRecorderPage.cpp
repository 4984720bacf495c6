#include "ui/SessionRecorderPage.h"

#include "core/ActionMessages.h"
#include "miditools/player/MidiFilePlayer.h"
#include "miditools/takes/MidiSessionRecorder.h"
#include "miditools/takes/SessionTake.h"
#include "miditools/monitors/VoiceMonitor.h"
#include "processor/PluginProcessor.h"
#include "ui/EditorFileDialogs.h"
#include "ui/editor/ChooserLocations.h"
#include "ui/editor/CommandOutcome.h"
#include "ui/editor/MediaFileCommands.h"
#include "ui/layout/PluginUI.h"
#include "widgets/QvoDialogWindow.h"

using ControlDispatch::Action;

namespace
{
FileChooserRequest request (const char* title, const char* pattern, bool saving, const juce::String& rememberedFolder)
{
    FileChooserRequest r;
    r.title = title;
    r.pattern = pattern;
    r.saving = saving;
    r.startLocation = ChooserLocations::startFolder (rememberedFolder);
    return r;
}
}

SessionRecorderPage::SessionRecorderPage (PluginProjectAudioProcessor& p, std::function<VoiceMonitor*()> monitor,
                                          EditorPageContext c)
    : processor (p), voiceMonitor (std::move (monitor)), context (std::move (c))
{
}

SessionRecorderPage::~SessionRecorderPage()
{
    // Closed with the editor while it auditioned: nobody is left to press CLOSE, and
    // the switch still says the recorder is on.
    if (processor.sessionRecorderOn.load() && processor.sessionRecorder != nullptr)
        processor.sessionRecorder->recording = true;
}

void SessionRecorderPage::handle (const ControlDispatch::Decision& decision, double value)
{
    auto* player = processor.midiFilePlayer.get();

    const auto action = decision.action;

    if (action == Action::auditionView)
    {
        context.messages.sendActionMessage (ActionMessages::auditionMidiFile);
        context.messages.sendActionMessage (ActionMessages::updateSequencer);
    }
    else if (action == Action::auditionDiscard)
    {
        if (processor.sessionRecorderOn.load())
        {
            if (player != nullptr)
            {
                player->unload();
                player->setPosition (0.0f);
            }
            // The musician throws the take away: nothing of it is kept.
            if (auto* recorder = processor.sessionRecorder.get())
                recorder->discard();
            processor.setSessionRecorderEnabled (true);
            if (auto* voices = voiceMonitor())
                voices->clearSequence();
        }
        else if (auto* recorder = processor.sessionRecorder.get())
        {
            // The take kept since the recorder was switched off is thrown away; a MIDI
            // file loaded instead stays.
            if (processor.sessionTake != nullptr && processor.sessionTake->dropTake())
                if (auto* voices = voiceMonitor())
                    voices->clearSequence();
            recorder->discard();
            recorder->recording = false;
        }
        showWhetherRecording();
        if (auto* surface = context.surface())
            surface->showPanel ("MAIN");
    }
    else if (action == Action::auditionClose)
    {
        // The take stays, and pauses where it plays; recording, stopped while the page
        // showed the take, goes on with it.
        if (player != nullptr && player->isPlaying())
            player->setPlaying (false);
        if (auto* recorder = processor.sessionRecorder.get())
            recorder->recording = processor.sessionRecorderOn.load();
        showWhetherRecording();
        if (auto* surface = context.surface())
            surface->showPanel ("MAIN");
    }
    else if (action == Action::auditionPlay)
    {
        if (player != nullptr && value > 0.0)
        {
            bringTakeUpToDate();
            // A sequence that has played to its end, or been rendered, plays again from its start.
            if (player->isLoaded() && player->getCurrentTick() >= player->getLength())
                player->setPosition (0.0f);
        }
        if (player != nullptr)
            player->setPlaying (value > 0.0);
    }
    else if (action == Action::auditionRewind)
    {
        if (player != nullptr)
            player->setPosition (0.0f);
    }
    else if (action == Action::auditionLoad)
    {
        loadMidiFile();
    }
    else if (action == Action::auditionSave)
    {
        // Each command takes the recorded session, or says why it has nothing to use.
        saveMidiFile();
    }
    else if (action == Action::auditionRender)
    {
        renderWavFile();
    }
}

//==============================================================================
void SessionRecorderPage::audition()
{
    if (auto* recorder = processor.sessionRecorder.get())
    {
        recorder->recording = false;
        if (! processor.sessionRecorderOn.load())
            bringTakeUpToDate();   // the take kept when recording ended shows; nothing plays
        else if (takeRecordingIntoPlayer())
            processor.midiFilePlayer->setPlaying (true);
    }

    showWhetherRecording();
    if (auto* surface = context.surface())
        surface->showPanel ("AUDITION");
}

void SessionRecorderPage::showWhetherRecording()
{
    // The recorder on but paused while the page plays its take: what is played now is
    // not in the take, and the musician sees so.
    auto* surface = context.surface();
    auto* label = surface != nullptr ? surface->getLabel ("lbl_Audition_NotRecording") : nullptr;
    if (label == nullptr)
        return;
    const bool paused = processor.sessionRecorderOn.load() && processor.sessionRecorder != nullptr
                        && ! processor.sessionRecorder->recording.load();
    label->setText (paused ? "PLAYING IS NOT RECORDED WHILE THIS PAGE IS OPEN" : "", juce::dontSendNotification);
}

bool SessionRecorderPage::takeRecordingIntoPlayer()
{
    if (processor.sessionTake == nullptr || ! processor.sessionTake->take())
        return false;

    showTakenSequence();
    return true;
}

void SessionRecorderPage::showTakenSequence()
{
    if (auto* monitor = voiceMonitor())
    {
        monitor->showSequence (processor.midiFilePlayer->getContent());
        monitor->setShowingSequence (true);
    }
}

void SessionRecorderPage::bringTakeUpToDate()
{
    if (processor.sessionTake == nullptr)
        return;

    if (processor.sessionTake->update())
        showTakenSequence();
}

void SessionRecorderPage::recorderSwitched (bool newTakeBegan)
{
    // Switched on, the recorder has begun a new take: the old one leaves the page.
    // Switched off, it has ended the take, which stays the page's until a new one begins
    // or the user discards it. Switched on with the take going on (it could not be set
    // aside), the page keeps it, and the recording is left to go on: bringing the take
    // up to date now would pause it.
    const bool on = processor.sessionRecorderOn.load();
    if (on && ! newTakeBegan)
    {
        showWhetherRecording();
        return;
    }

    if (on && processor.sessionTake != nullptr && processor.sessionTake->dropTake())
        if (auto* monitor = voiceMonitor())
            monitor->clearSequence();

    bringTakeUpToDate();
    showWhetherRecording();
}

void SessionRecorderPage::playLoadedFile()
{
    if (auto* recorder = processor.sessionRecorder.get())
    {
        recorder->recording = false;
        recorder->rebaseToFirstEvent();
    }
    showWhetherRecording();

    auto* player = processor.midiFilePlayer.get();
    if (player == nullptr)
        return;

    // The overview is drawn from the tracks the player plays: the file is read once, and
    // the picture is of what plays whatever became of the file on disk since.
    if (auto* monitor = voiceMonitor())
    {
        monitor->showSequence (player->getContent());
        monitor->setShowingSequence (true);
    }
    player->setPlaying (true);
}

void SessionRecorderPage::showPlayer()
{
    auto* surface = context.surface();
    if (surface == nullptr || processor.midiFilePlayer == nullptr)
        return;
    surface->setControlValue ("btn_Audition_Play", processor.midiFilePlayer->isPlaying() ? 1.0 : 0.0);
}

//==============================================================================
void SessionRecorderPage::loadMidiFile()
{
    if (processor.midiFilePlayer == nullptr)
        return;

    auto& files = context.fileDialogs;
    files.launch (request ("Load Midi File", "*.mid", false, files.lastMidiFileDirectory),
                  files.lastMidiFileDirectory, "lastMidiFileDirectory",
                  [this] (const juce::Array<juce::File>& chosen)
                  {
                      // The file takes the take's place on the page: an unsaved take goes
                      // into the takes folder first. One that cannot be written there
                      // keeps its place (the window says so): the page is where it can
                      // still be saved.
                      if (processor.sessionRecorder != nullptr && ! processor.sessionRecorder->setAsideLatest())
                          return;
                      MediaFileCommands::loadMidiFile (*processor.midiFilePlayer, chosen.getFirst());
                      // Plays what the player holds: the new file, or the previous
                      // sequence when the file was no MIDI file.
                      context.messages.sendActionMessage (ActionMessages::playExternalMidifile);
                      context.messages.sendActionMessage (ActionMessages::updateSequencer);
                  });
}

bool SessionRecorderPage::sessionReadyForFileCommand()
{
    auto* player = processor.midiFilePlayer.get();
    if (player == nullptr || processor.sessionRecorder == nullptr)
        return false;

    // Recording switched on from the recorder page itself never went through the
    // audition that hands the session to the player, and a take may have grown or been
    // replaced since: the save or render takes the latest now.
    bringTakeUpToDate();
    if (player->isLoaded())
        return true;

    context.showOutcome (MediaFileCommands::nothingRecorded (processor.sessionRecorderOn.load()));
    return false;
}

void SessionRecorderPage::saveMidiFile()
{
    if (! sessionReadyForFileCommand())
        return;
    // The take the player holds is what Play and RENDER WAV use, and what is saved, even
    // when the recorder has begun a new take since (a host preparing again starts one)
    // that holds nothing yet.
    if (! processor.sessionTake->playerHoldsTake() && processor.sessionRecorder->isEmpty())
    {
        context.showOutcome (MediaFileCommands::noSessionToSave());
        return;
    }

    auto& files = context.fileDialogs;
    files.launch (request ("Save Midi File", "*.mid", true, files.lastMidiFileDirectory),
                  files.lastMidiFileDirectory, "lastMidiFileDirectory",
                  [this] (const juce::Array<juce::File>& chosen)
                  {
                      context.showOutcome (MediaFileCommands::saveMidiFile (*processor.sessionTake, *processor.sessionRecorder,
                                                                            chosen.getFirst()));
                  });
}

void SessionRecorderPage::renderWavFile()
{
    if (! sessionReadyForFileCommand())
        return;

    auto& files = context.fileDialogs;
    files.launch (request ("Save WAV File", "*.wav", true, files.lastAudioFileDirectory),
                  files.lastAudioFileDirectory, "lastAudioFileDirectory",
                  [this] (const juce::Array<juce::File>& chosen)
                  {
                      // The busy dialog goes up first: the render's "CloseDialog"
                      // reaches this thread only after this step has returned.
                      if (auto* dialog = context.dialog())
                          dialog->showDialog (QvoDialogWindow::busy, "PLEASE WAIT...",
                                              "Please wait while the Audio Rendering process completes.", nullptr);

                      // The render replaces an existing file only once the new one is
                      // complete, so a failed render leaves the old file in place.
                      if (! processor.startSessionRender (juce::URL (chosen.getFirst())))
                      {
                          context.showOutcome (MediaFileCommands::renderAlreadyRunning());
                          return;
                      }
                      renderWatcher.expectRender (processor);
                  });
}

void SessionRecorderPage::showRenderResult()
{
    const auto reason = processor.getLastRenderError();
    if (reason.isNotEmpty())
        context.showOutcome (MediaFileCommands::renderError (reason));
}
