// A block longer than the host prepared for. Hosts are not supposed to send one, but
// some do; what is sized at preparation (the remote input's block, the audio player's
// buffer, a wrapper's scratch) holds only the prepared length. Such a block is played in
// pieces of that length, each exactly as the host's own block of that length would be,
// so the sound runs on across the pieces as it does across blocks.

#include "processor/PluginProcessor.h"

void PluginProjectAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int numSamples = buffer.getNumSamples();
    const int prepared = preparedBlockSize.load (std::memory_order_relaxed);
    if (numSamples <= prepared)
    {
        processPreparedBlock (buffer, midi);
        return;
    }

    // The host's events wait aside, copied whole into room made beforehand; the host's
    // buffer then collects what the pieces send out, at their places in the block.
    longBlockMidi.clear();
    longBlockMidi.data.addArray (midi.data.begin(), midi.data.size());
    midi.clear();

    auto next = longBlockMidi.cbegin();
    const auto end = longBlockMidi.cend();
    for (int start = 0; start < numSamples; start += prepared)
    {
        const int length = juce::jmin (prepared, numSamples - start);
        const bool lastPiece = start + length == numSamples;

        // Each event goes to the piece that holds its sample, at its place there; events
        // stamped past the block's end go with the last piece, as with a whole block.
        pieceMidi.clear();
        for (; next != end && (lastPiece || (*next).samplePosition < start + length); ++next)
        {
            const auto event = *next;
            pieceMidi.addEvent (event.data, event.numBytes, event.samplePosition - start);
        }

        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        processPreparedBlock (piece, pieceMidi);

        for (const auto event : pieceMidi)
            midi.addEvent (event.data, event.numBytes, start + event.samplePosition);
    }
}
