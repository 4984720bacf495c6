// The audio player's playlist document: what it keeps and how it comes back.

#include "services/PlaylistFile.h"
#include "services/QvoJuceAudioPlayer.h"
#include "core/files/UserFiles.h"

std::unique_ptr<juce::XmlElement> PlaylistFile::toXml (const QvoJuceAudioPlayer& player)
{
    if (player.playlist.isEmpty())
        return nullptr;

    // Seconds of the file, whatever rate the output runs at: the read position counts
    // output samples, so dividing it by the file's rate would be off whenever the two
    // rates differ. Files written that way are still read as they stand.
    const double seconds = player.hasLoadedFile() ? player.transport.getCurrentPosition() : 0.0;

    auto root = std::make_unique<juce::XmlElement> ("PLAYLIST");
    root->setAttribute ("LastIdx", player.currentIndex);
    root->setAttribute ("LastTime", seconds);
    root->setAttribute ("LastState", player.transport.isPlaying() ? "1" : "0");
    for (auto& url : player.playlist)
        root->createNewChildElement ("Item")->setAttribute ("Path", url.toString (true));
    return root;
}

void PlaylistFile::restore (QvoJuceAudioPlayer& player, const juce::File& file)
{
    auto root = UserFiles::parseXmlFile (file);
    if (root == nullptr || root->getTagName() != "PLAYLIST")
        return;

    juce::Array<juce::URL> items;
    for (auto* item : root->getChildWithTagNameIterator ("Item"))
        items.add (juce::URL (item->getStringAttribute ("Path")));
    if (items.isEmpty())
        return;

    player.playlist = items;
    player.currentIndex = 0;
    if (! player.loadFile (items[0]))
        return;

    const int last = root->getIntAttribute ("LastIdx", 0);
    if (juce::isPositiveAndBelow (last, items.size()) && last != 0)
    {
        player.currentIndex = last;
        player.loadFile (items[last]);
    }
    player.seekTo (root->getDoubleAttribute ("LastTime", 0.0));
    player.setTransport (root->getBoolAttribute ("LastState", false) && player.autoPlay ? 1 : 2);
}
