/*
 * Runs the processor's WAV render of a session on a worker thread, one render at a time.
 */
#include "processor/SessionRenderThread.h"
#include "processor/PluginProcessor.h"

SessionRenderThread::SessionRenderThread (PluginProjectAudioProcessor& owner)
    : juce::Thread ("Session render"), processor (owner)
{
}

SessionRenderThread::~SessionRenderThread()
{
    stopThread (10000);
}

bool SessionRenderThread::startRender (const juce::URL& target)
{
    // pendingTarget is written only while no render thread is reading it.
    if (isThreadRunning())
        return false;
    pendingTarget = target;
    startThread();
    return true;
}

void SessionRenderThread::run()
{
    processor.renderSessionToWav (pendingTarget);
}
