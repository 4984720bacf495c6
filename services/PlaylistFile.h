#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class QvoJuceAudioPlayer;

/** The audio player's playlist as a "PLAYLIST" document ("lastPlaylist.xml"): the items'
    paths, the current item ("LastIdx"), the time in it ("LastTime", seconds) and whether
    it was playing ("LastState"). Message thread, like the player's playlist. */
namespace PlaylistFile
{
    /** The player's playlist as a document; nullptr while the playlist is empty. */
    std::unique_ptr<juce::XmlElement> toXml (const QvoJuceAudioPlayer& player);

    /** Reads the document from the file (depth-checked) and gives the player its items,
        item, time and state; playback resumes only when it was playing and the player
        plays on load. A missing, unsafe or foreign file, or one without items, changes
        nothing. */
    void restore (QvoJuceAudioPlayer& player, const juce::File& file);
}
