// The audio player page on its own, over the shipped surface: its controls reach the
// processor's player, and the page follows the playlist.

#include "PageBench.h"

#include "services/QvoJuceAudioPlayer.h"
#include "ui/AudioPlayerPage.h"
#include "widgets/QvoCustomComboBox.h"

#include <gtest/gtest.h>

#include <limits>

using namespace PageTesting;

namespace
{
    // The bench places the page on the surface when it is built. The player belongs to the
    // processor, not to the surface, so the destructor takes it off whatever parent the placement
    // gave it.
    struct PlayerBench : PageBench
    {
        PlayerBench() { page.place (surface); }
        ~PlayerBench() override
        {
            if (auto* parent = player().getParentComponent())
                parent->removeChildComponent (&player());
        }

        QvoJuceAudioPlayer& player() { return *processor.audioPlayer; }
        QvoCustomComboBox& songList()
        {
            return *dynamic_cast<QvoCustomComboBox*> (surface.findComponent ("cmb_AudioPlayer_SongList", surface.getPanel ("panel_audioplayer"), 0));
        }

        bool isLit (const char* id)
        {
            auto* button = dynamic_cast<juce::Button*> (surface.findPanelChild (id));
            // A missing control, or one that is not a button, counts as unlit.
            return button != nullptr && button->getToggleState();
        }

        AudioPlayerPage page { processor, context() };
    };
}

TEST (AudioPlayerPage, TheControlsReachThePlayerWithinTheirRanges)
{
    PlayerBench b;
    // Placing the page moves the processor's player component into the audio player panel.
    ASSERT_EQ (b.player().getParentComponent(), b.surface.getPanel ("panel_audioplayer"));

    struct Case
    {
        const char* controlId;
        double value;
        float volume;
        bool soloLeft, soloRight;
    };
    // NaN stands for a value that is no number; its row expects the 0.3 left by the row before to
    // stay.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The rows share one player and run in order. Volume is limited to 0..1, so 2.5 gives 1.0 and
    // -1.0 gives 0.0, and that 0.0 carries into the solo rows. Solo left, then solo right, turns
    // both on; releasing left leaves only right on.
    const Case cases[] {
        { "sld_AudioPlayer_Volume", 0.3, 0.3f, false, false },
        { "sld_AudioPlayer_Volume", nan, 0.3f, false, false },        // no number: unchanged
        { "sld_AudioPlayer_Volume", 2.5, 1.0f, false, false },        // limited to full
        { "sld_AudioPlayer_Volume", -1.0, 0.0f, false, false },
        { "btn_AudioPlayer_Solo_L", 1.0, 0.0f, true, false },
        { "btn_AudioPlayer_Solo_R", 1.0, 0.0f, true, true },
        { "btn_AudioPlayer_Solo_L", 0.0, 0.0f, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.controlId) + " " + juce::String (c.value));
        // The same value goes both into the surface's press decision and to the page's handler.
        b.page.handle (PageBench::press (c.controlId, c.value), c.value);
        EXPECT_FLOAT_EQ (b.player().volume.load(), c.volume);
        EXPECT_EQ (b.player().soloLeft.load(), c.soloLeft);
        EXPECT_EQ (b.player().soloRight.load(), c.soloRight);
    }

    // The whole surface's update shows the switches as the player has them.
    b.page.showSwitches();
    // After the cases, soloLeft is false and soloRight is true, so only the right switch may be
    // lit.
    EXPECT_FALSE (b.isLit ("btn_AudioPlayer_Solo_L"));
    EXPECT_TRUE (b.isLit ("btn_AudioPlayer_Solo_R"));

    // The page's button opens it and its close button returns to the main page.
    b.page.handle (PageBench::press ("btn_AudioPlayer"), 1.0);
    EXPECT_EQ (b.currentTabName(), "AUDIO PLAYER");
    b.page.handle (PageBench::press ("btn_AudioPlayer_close"), 1.0);
    EXPECT_EQ (b.currentTabName(), "MAIN");
}

TEST (AudioPlayerPage, TheSongListAndTheMainPagesPlayButtonFollowThePlaylist)
{
    PlayerBench b;
    auto* auxPlay = b.surface.findPanelChild ("btn_AudioPlayer_AuxPlay");
    ASSERT_NE (auxPlay, nullptr);

    // An empty playlist: nothing to list, no play button beside the player's button.
    b.page.show();
    EXPECT_EQ (b.songList().getNumItems(), 0);
    EXPECT_FALSE (auxPlay->isVisible());

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // The files need not exist; only their URLs, whose file names the list shows, are added.
    b.player().playlist.add (juce::URL (folder.getChildFile ("Opening Hymn.wav")));
    b.player().playlist.add (juce::URL (folder.getChildFile ("Blues in F.flac")));
    b.player().playlist.add (juce::URL (folder.getChildFile ("Closing.mp3")));
    b.player().currentIndex = 1;
    b.page.show();

    ASSERT_EQ (b.songList().getNumItems(), 3);
    EXPECT_EQ (b.songList().getItemText (0), "Opening Hymn.wav");
    EXPECT_EQ (b.songList().getItemText (2), "Closing.mp3");
    // The selected ID is the index plus one, so currentIndex 1 gives ID 2.
    EXPECT_EQ (b.songList().getSelectedId(), 2);
    EXPECT_TRUE (auxPlay->isVisible());
    // The play button beside the player's button shows once the playlist has songs, but stays at
    // 0.2 alpha while stopped.
    EXPECT_FLOAT_EQ (auxPlay->getAlpha(), 0.2f) << "dim while nothing plays";
    EXPECT_FALSE (b.isLit ("btn_AudioPlayer_Play"));

    // Empties the playlist and resets the index on the processor's player once the checks are
    // done.
    b.player().playlist.clear();
    b.player().currentIndex = 0;
}

TEST (AudioPlayerPage, TheMainPagesPlayerButtonRestsDimUntilThePlayerPlays)
{
    PlayerBench b;
    auto* button = b.surface.findPanelChild ("btn_AudioPlayer");
    ASSERT_NE (button, nullptr);
    // The button starts at full alpha so that the test can tell which of the two calls below
    // changes it.
    button->setAlpha (1.0f);

    // Stopped: the refresh leaves the button as it is; the page's update dims it.
    b.page.showLevel();
    EXPECT_NEAR (button->getAlpha(), 1.0f, 0.01f);
    b.page.show();
    // With the player stopped, the page's full update sets the button to 0.4 alpha; 0.01 allows
    // for float rounding.
    EXPECT_NEAR (button->getAlpha(), 0.4f, 0.01f);
}
