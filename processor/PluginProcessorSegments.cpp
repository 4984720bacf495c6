// Rendering a block in spans between its MIDI events, so that every event takes effect
// at its own sample whatever the host's block size.

#include "processor/PluginProcessor.h"
#include "engine/chain/OrganSignalChain.h"
#include "miditools/player/MidiFilePlayer.h"
#include "miditools/scripts/QvoMidiJSProcessor.h"

#include <algorithm>
#include <cstring>

void PluginProjectAudioProcessor::renderEngineSpan (BlockChannels& out, int from, int to, HoldGroup& hold,
                                                    EngineScratch& scratch, bool liveOutput) noexcept
{
    auto& chain = *signalChain;

    // The usual span: one engine sample per host sample into the host's own channels,
    // all there and all apart (the dry pair, when there is one, too). The chain adds to
    // what the pair carries and writes the dry channel, a scratch's worth at a time, with
    // no copy either way: the in-place road below, its choices made once.
    const bool noDry = out.dry3 == nullptr && out.dry4 == nullptr;
    if (holdFactor <= 0 && hold.counter == 0 && out.left != nullptr && out.right != nullptr && out.left != out.right
        && (noDry || (out.dry3 != nullptr && out.dry4 != nullptr && out.dry3 != out.dry4
                      && out.dry3 != out.left && out.dry3 != out.right && out.dry4 != out.left && out.dry4 != out.right)))
    {
        for (int i = from; i < to;)
        {
            const int n = juce::jmin (EngineScratch::size, to - i);
            float* const left = out.left + i;
            float* const right = out.right + i;
            float* const dry = noDry ? scratch.dry : out.dry3 + i;
            if (out.silentPair)
            {
                if (liveOutput)
                    remoteInputLevel.store (0.0f, std::memory_order_relaxed);
                chain.renderBlockOverSilence (left, right, dry, n);
            }
            else
            {
                if (liveOutput)
                    remoteInputLevel.store (left[n - 1] + right[n - 1], std::memory_order_relaxed);
                chain.renderBlock (left, right, dry, n);
            }
            if (! noDry)
            {
                if (n == 1)
                    out.dry4[i] = dry[0];   // (at one sample per call a library copy costs more than the sample)
                else
                    std::memcpy (out.dry4 + i, dry, (size_t) n * sizeof (float));
            }
            hold.left = left[n - 1];
            hold.right = right[n - 1];
            hold.dry = dry[n - 1];
            i += n;
        }
        return;
    }

    // The roads below mix into what the pair carries: silence that no one wrote is
    // made zeros first.
    if (out.silentPair && from < to)
        for (auto* channel : { out.left, out.right })
            if (channel != nullptr)
                std::fill (channel + from, channel + to, 0.0f);

    const int group = juce::jmax (0, holdFactor) + 1;
    const bool withDry = out.dry3 != nullptr && out.dry4 != nullptr;

    auto write = [&] (int at, float l, float r, float d)
    {
        if (out.left != nullptr)  out.left[at] = l;
        if (out.right != nullptr) out.right[at] = r;
        if (withDry)
        {
            out.dry3[at] = d;
            out.dry4[at] = d;
        }
    };

    // Channels that are all there and all apart take the chain's output directly.
    const bool rendersInPlace = group == 1 && out.left != nullptr && out.right != nullptr && out.left != out.right
                             && (! withDry || (out.dry3 != out.dry4 && out.dry3 != out.left && out.dry3 != out.right
                                               && out.dry4 != out.left && out.dry4 != out.right));

    int i = from;
    while (i < to)
    {
        if (hold.counter != 0)
        {
            // The rest of a group whose engine sample an earlier span rendered.
            const int n = juce::jmin (to - i, group - hold.counter);
            for (int k = 0; k < n; ++k)
                write (i + k, hold.left, hold.right, hold.dry);
            i += n;
            hold.counter = (hold.counter + n) % group;
            continue;
        }

        const int engineSamples = juce::jmin (EngineScratch::size, (to - i + group - 1) / group);
        if (rendersInPlace)
        {
            // One engine sample per host sample into the host's own channels: the chain
            // adds to what they carry and writes the dry channel, with no copy either way.
            if (liveOutput)
                remoteInputLevel.store (out.left[i + engineSamples - 1] + out.right[i + engineSamples - 1], std::memory_order_relaxed);
            float* dry = withDry ? out.dry3 + i : scratch.dry;
            chain.renderBlock (out.left + i, out.right + i, dry, engineSamples);
            if (withDry && engineSamples == 1)
                out.dry4[i] = dry[0];   // (at one sample per call a library copy costs more than the sample)
            else if (withDry)
                std::memcpy (out.dry4 + i, dry, (size_t) engineSamples * sizeof (float));
            hold.left = out.left[i + engineSamples - 1];
            hold.right = out.right[i + engineSamples - 1];
            hold.dry = dry[engineSamples - 1];
            i += engineSamples;
            continue;
        }

        if (group == 1 && out.left != nullptr && out.right != nullptr)
        {
            // One engine sample per host sample: the channels copied in whole.
            std::memcpy (scratch.left, out.left + i, (size_t) engineSamples * sizeof (float));
            std::memcpy (scratch.right, out.right + i, (size_t) engineSamples * sizeof (float));
        }
        else
        {
            for (int e = 0; e < engineSamples; ++e)
            {
                const int at = i + e * group;
                scratch.left[e] = out.left != nullptr ? out.left[at] : 0.0f;
                scratch.right[e] = out.right != nullptr ? out.right[at] : 0.0f;
            }
        }
        if (liveOutput)
            remoteInputLevel.store (scratch.left[engineSamples - 1] + scratch.right[engineSamples - 1], std::memory_order_relaxed);

        chain.renderBlock (scratch.left, scratch.right, scratch.dry, engineSamples);

        const int consumed = juce::jmin (engineSamples * group, to - i);
        if (group == 1 && out.left != nullptr && out.right != nullptr)
        {
            std::memcpy (out.left + i, scratch.left, (size_t) consumed * sizeof (float));
            std::memcpy (out.right + i, scratch.right, (size_t) consumed * sizeof (float));
            if (withDry)
            {
                std::memcpy (out.dry3 + i, scratch.dry, (size_t) consumed * sizeof (float));
                std::memcpy (out.dry4 + i, scratch.dry, (size_t) consumed * sizeof (float));
            }
        }
        else if (group == 1)
        {
            for (int k = 0; k < consumed; ++k)
                write (i + k, scratch.left[k], scratch.right[k], scratch.dry[k]);
        }
        else
        {
            for (int k = 0; k < consumed; ++k)
            {
                const int e = k / group;
                write (i + k, scratch.left[e], scratch.right[e], scratch.dry[e]);
            }
        }
        hold.left = scratch.left[engineSamples - 1];
        hold.right = scratch.right[engineSamples - 1];
        hold.dry = scratch.dry[engineSamples - 1];
        hold.counter = consumed % group;
        i += consumed;
    }
}

void PluginProjectAudioProcessor::routeFilePlayerEvents()
{
    if (! filePlayerMidiBuffer.data.isEmpty())
    {
        if (scriptProcessor != nullptr && scriptProcessorEnabled)
            scriptProcessor->applyDirectives (filePlayerMidiBuffer);
        for (const auto metadata : filePlayerMidiBuffer)
            routeMidiEvent (metadata);
        filePlayerMidiBuffer.clear();
    }

    if (filePlayerRelease.takeDue())
    {
        signalChain->allNotesOff();
        resetKeyboardDisplay();
    }
}

void PluginProjectAudioProcessor::renderBlockInSegments (BlockChannels out, int numSamples, const juce::MidiBuffer& midi,
                                                         HoldGroup& hold, EngineScratch& scratch, bool liveOutput)
{
    const int group = juce::jmax (0, holdFactor) + 1;
    auto event = midi.cbegin();
    const auto lastEvent = midi.cend();
    auto* const player = midiFilePlayer.get();

    int i = 0;        // next host sample to render
    int played = 0;   // host samples the file player has advanced over in this block

    if (player != nullptr)
        player->beginBlock (numSamples);

    // A block without events while the player rests and nothing of it waits is one span,
    // as the loop below would play it, without its bookkeeping: what the player left
    // is routed first, the block rendered, and what came meanwhile routed after it.
    if (midi.data.isEmpty())
    {
        routeFilePlayerEvents();
        if (numSamples > 0
            && (player == nullptr || (! player->isPlaying() && filePlayerMidiBuffer.data.isEmpty() && ! filePlayerRelease.isDue())))
        {
            applyMarkedParameters();
            renderEngineSpan (out, 0, numSamples, hold, scratch, liveOutput);
            routeFilePlayerEvents();
            return;
        }
    }

    for (;;)
    {
        // The next engine sample is rendered at host sample g and held over g .. g + group - 1.
        const int g = i + (hold.counter == 0 ? 0 : group - hold.counter);
        // Where the hold group that covers a later position starts; a position inside a
        // group that was already rendered waits for the next engine sample.
        auto groupStartFor = [&] (int position) { return position < g ? i : g + ((position - g) / group) * group; };

        routeFilePlayerEvents();
        while (event != lastEvent && (*event).samplePosition < g + group)
        {
            routeMidiEvent (*event);
            ++event;
        }

        if (i >= numSamples)
            break;

        int end = numSamples;
        if (event != lastEvent)
            end = juce::jmin (end, groupStartFor ((*event).samplePosition));

        // The player runs ahead of the render up to the span's end, and no further than
        // the first sample that emits something: its events belong at the next sample.
        if (player != nullptr && ! player->isPlaying() && filePlayerMidiBuffer.data.isEmpty() && ! filePlayerRelease.isDue())
        {
            // A stopped player does nothing at any sample: it passes the span at once (a
            // start from another thread is taken up at the next span).
            played = juce::jmax (played, end);
        }
        else if (player != nullptr)
        {
            filePlayerRelease.setRunningAhead (true);
            while (played < end)
            {
                player->processSample();
                ++played;
                if (played < numSamples && (! filePlayerMidiBuffer.data.isEmpty() || filePlayerRelease.isDue()))
                {
                    end = juce::jmax (i, groupStartFor (played));
                    break;
                }
            }
            filePlayerRelease.setRunningAhead (false);
        }

        applyMarkedParameters();
        renderEngineSpan (out, i, end, hold, scratch, liveOutput);
        i = end;
    }

    // Events stamped beyond the block's end.
    for (; event != lastEvent; ++event)
        routeMidiEvent (*event);
}
