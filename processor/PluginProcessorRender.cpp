// The offline render of the loaded MIDI sequence into a WAV file.

#include "processor/PluginProcessor.h"
#include "core/files/ReplacingStream.h"
#include "engine/chain/OrganSignalChain.h"
#include "miditools/player/MidiFilePlayer.h"
#include "processor/SessionRenderThread.h"
#include "services/QvoJuceAudioPlayer.h"

#include <juce_audio_formats/juce_audio_formats.h>

bool PluginProjectAudioProcessor::startSessionRender (const juce::URL& target)
{
    if (sessionRenderThread == nullptr)
        sessionRenderThread = std::make_unique<SessionRenderThread> (*this);
    return sessionRenderThread->startRender (target);
}

void PluginProjectAudioProcessor::abortSessionRender()
{
    if (sessionRenderThread != nullptr)
        sessionRenderThread->signalThreadShouldExit();
}

bool PluginProjectAudioProcessor::renderSessionToWav (const juce::URL& target)
{
    // Every way out posts "CloseDialog", so the caller's busy dialog always ends.
    auto finish = [this] (bool ok, const juce::String& error)
    {
        {
            const juce::SpinLock::ScopedLockType lock (renderErrorLock);
            lastRenderError = error;
        }
        pendingMessages.post (PendingActionMessages::Message::closeDialog);
        return ok;
    };

    if (! target.isLocalFile())
        return finish (false, "The render target is not a local file.");

    const auto file = target.getLocalFile();
    if (file.isDirectory())
        return finish (false, "Cannot write " + file.getFullPathName() + ".");

    // Written aside and put in the target's place only when complete: an existing file
    // is never appended to, and a failed or stopped render leaves it as it was.
    UserFiles::ReplacingStream aside (file);
    auto stream = aside.takeStream();
    if (stream == nullptr)
        return finish (false, "Cannot write " + file.getFullPathName() + ".");

    const double hostRate = getSampleRate() > 0.0 ? getSampleRate() : (double) engineSampleRate;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), hostRate, 2, 16, {}, 0));
    if (writer == nullptr)
        return finish (false, "Cannot create a WAV writer for " + file.getFullPathName() + ".");
    stream.release();   // the writer owns it now

    {
        // From here the render owns the chain and the sequence: a prepareToPlay that
        // comes meanwhile leaves them alone and is carried out when the render ends.
        const juce::ScopedLock sl (renderStateLock);
        if (signalChain == nullptr || midiFilePlayer == nullptr)
            return finish (false, "The organ is not ready.");
        offlineRenderActive = true;
    }
    {
        // A change applied on another thread while nothing rendered finishes first.
        const juce::SpinLock::ScopedLockType lock (chainLock);
    }

    // Stopped while live blocks still run.
    if (audioPlayer != nullptr)
        audioPlayer->setTransport (0);

    // The audio thread may still be inside one block that started before the flag was
    // set: wait for it to leave before this thread drives the chain.
    while (audioBlockRunning.load())
        juce::Thread::sleep (1);

    auto& chain = *signalChain;
    chain.allNotesOff();
    chain.digitalReverb.reset();
    chain.springReverb.reset();
    chain.stereoDelay.reset();

    // The file holds the whole sequence, wherever playback stood: a playing player is
    // stopped first, and a stop of a stopped player rewinds it.
    if (midiFilePlayer->isLoaded())
    {
        if (midiFilePlayer->isPlaying())
            midiFilePlayer->setPlaying (false);
        midiFilePlayer->setPlaying (false);
    }
    midiFilePlayer->setPlaying (true);

    const int renderBlockSize = juce::jmax (16, getBlockSize());
    juce::AudioBuffer<float> buffer (2, renderBlockSize);
    juce::MidiBuffer noMidi;
    noMidi.ensureSize (256);

    // When the organ's idle floor (leakage, hum) never falls below the threshold, the
    // tail ends after this long once the sequence has finished.
    const int maxTailSamples = (int) (hostRate * maxRenderTailSeconds);
    const float silence = std::pow (10.0f, -4.8f);
    float peak = 1.0f;
    int tailSamples = 0;
    HoldGroup hold;
    auto scratch = std::make_unique<EngineScratch>();
    bool writeFailed = false;
    bool aborted = false;

    while (peak > silence && tailSamples < maxTailSamples)
    {
        if (juce::Thread::currentThreadShouldExit())
        {
            aborted = true;
            break;
        }

        buffer.clear();
        noMidi.clear();
        prepareBlockMidi (noMidi);

        // The player's events take effect at their own samples, as in live playing;
        // held samples repeat the engine sample, as the live output does. (The hold
        // factor cannot change meanwhile: a preparation waits for the render's end.)
        BlockChannels out;
        out.left = buffer.getWritePointer (0);
        out.right = buffer.getWritePointer (1);
        renderBlockInSegments (out, renderBlockSize, noMidi, hold, *scratch, false);

        if (! writer->writeFromAudioSampleBuffer (buffer, 0, renderBlockSize))
            writeFailed = true;

        if (! midiFilePlayer->isPlaying())
        {
            peak = buffer.getMagnitude (0, renderBlockSize);
            tailSamples += renderBlockSize;
        }
    }

    writer.reset();   // completes the WAV header
    filePlayerRelease.takeDue();   // the render silences the organ itself
    chain.allNotesOff();

    {
        // A preparation that came during the render is carried out now, while no block
        // touches the chain, before the live output takes it back.
        const juce::ScopedLock sl (renderStateLock);
        if (prepareDeferred)
        {
            prepareDeferred = false;
            prepareEngine (deferredPrepareRate);
        }
        offlineRenderActive = false;
    }
    settleParametersWhileIdle();

    if (aborted)
        return finish (false, "The render was stopped.");
    if (writeFailed || ! aside.commit())
        return finish (false, "Writing " + file.getFullPathName() + " failed.");
    return finish (true, {});
}

juce::String PluginProjectAudioProcessor::getLastRenderError() const
{
    const juce::SpinLock::ScopedLockType lock (renderErrorLock);
    return lastRenderError;
}
