// The embedded widget images: every image that the layouts and the code name is there,
// decodes, and is a whole number of frames of the size the layouts place.

#include "tests/widgets/ControlsTestSupport.h"

#include "widgets/ImageStrip.h"

#include <gtest/gtest.h>

namespace
{
    struct ArtworkCase
    {
        const char* file;
        int frames;
        int frameWidth, frameHeight;   // 0: any size
        // True when the frames lie side by side, so the frame count must divide the width;
        // otherwise it must divide the height.
        bool horizontal = false;
    };

    // Strips and the sizes the layouts give them; single images with their frame size.
    const ArtworkCase artwork[] = {
        { "bg.png", 1, 1024, 768 },
        { "settings_bkg.png", 1, 1024, 768 },
        { "db_bkg.png", 4, 1024, 259 },
        { "knob.png", 97, 50, 50 },
        { "knob_vib.png", 6, 0, 0 },
        { "fader.png", 1, 0, 0 },
        { "led.png", 2, 0, 0 },
        { "rot_switch.png", 3, 0, 0 },
        { "rot_anim.png", 73, 0, 0 },
        { "slide_amps.png", 4, 0, 0, true },
        { "menu.png", 1, 0, 0 },
        { "tab_vol.png", 2, 0, 0 },
        { "tab_vib_up.png", 2, 0, 0 },
        { "tab_vib_lo.png", 2, 0, 0 },
        { "tab_perc.png", 2, 0, 0 },
        { "tab_pvol.png", 2, 0, 0 },
        { "tab_pdec.png", 2, 0, 0 },
        { "tab_pharm.png", 2, 0, 0 },
        { "push_upper.png", 3, 0, 0 },
        { "push_lower.png", 3, 0, 0 },
        { "push_split.png", 3, 0, 0 },
        { "push_edit.png", 3, 0, 0 },
        { "push_files.png", 3, 0, 0 },
        { "push_help.png", 3, 0, 0 },
        { "push_console.png", 3, 0, 0 },
        { "push_compact.png", 3, 0, 0 },
        { "push_settings.png", 3, 0, 0 },
        { "push_prev.png", 3, 0, 0 },
        { "push_next.png", 3, 0, 0 },
        { "push_presetw.png", 3, 0, 0 },
        { "push_presetb.png", 3, 0, 0 },
        { "push_plusone.png", 3, 0, 0 },
        { "push_minone.png", 3, 0, 0 },
        { "push_zero.png", 3, 0, 0 },
        { "push_write.png", 3, 0, 0 },
        { "db_small_black.png", 9, 23, 130 },
        { "db_small_white.png", 9, 23, 130 },
        { "db_small_brown.png", 9, 23, 130 },
        { "db_large_black.png", 9, 34, 195 },
        { "db_large_white.png", 9, 34, 195 },
        { "db_large_brown.png", 9, 34, 195 },
        { "add_w64.png", 1, 64, 64 },
        { "del_w64.png", 1, 64, 64 },
        { "cancel_w128.png", 1, 128, 128 },
        { "arrow_left_w128.png", 1, 128, 128 },
        { "arrow_right_w128.png", 1, 128, 128 },
        { "search_w256.png", 1, 256, 256 },
        { "text_w256.png", 1, 256, 256 },
        { "keyboard_w128.png", 1, 128, 128 },
        { "cloud_up_w128.png", 1, 128, 128 },
        { "cloud_dn_w128.png", 1, 128, 128 },
        { "icon_home_w128.png", 1, 128, 128 },
        { "icon_help_w128.png", 1, 128, 128 },
        { "icon_info_fill_w256.png", 1, 256, 256 },
        { "icon_dice_w128.png", 1, 128, 128 },
        { "icon_eject_b128.png", 1, 128, 128 },
        { "icon_rewind_b128.png", 1, 128, 128 },
        { "icon_play_b128.png", 1, 128, 128 },
        { "icon_play_w64.png", 1, 64, 64 },
        { "icon_player_w128.png", 1, 128, 128 },
        { "icon_network_w128.png", 1, 128, 128 },
        { "icon_musicassette_w128.png", 1, 128, 128 },
        { "icon_MidiMonitor_w128.png", 1, 128, 128 },
        { "star.png", 2, 32, 32 },
        { "checkmark.png", 2, 32, 32 },
        { "upload_w128.png", 1, 128, 128 },
        { "download_w128.png", 1, 128, 128 },
        { "delete_w128.png", 1, 128, 128 },
        { "icon_copy_w128.png", 1, 128, 128 },
    };

    // Holds no state of its own: it only gives PresentDecodableAndWholeFrames its cases, which the
    // instantiation below takes from the artwork table.
    class ControlsArtwork : public ::testing::TestWithParam<ArtworkCase> {};

    TEST_P (ControlsArtwork, PresentDecodableAndWholeFrames)
    {
        const auto c = GetParam();
        const auto image = ControlsTest::embeddedImage (c.file);
        ASSERT_TRUE (image.isValid()) << c.file;

        // The axis the frames run along must split evenly: a vertical strip of 97 frames, for
        // example, needs a height that 97 divides.
        const auto length = c.horizontal ? image.getWidth() : image.getHeight();
        EXPECT_EQ (length % c.frames, 0) << c.file;

        const auto frameWidth = c.horizontal ? image.getWidth() / c.frames : image.getWidth();
        // Vertical strips are measured through ImageStrip rather than by dividing here, so the
        // expected sizes also check what that helper answers.
        const auto frameHeight = c.horizontal ? image.getHeight() : ImageStrip::frameHeight (image, c.frames);

        // Only frameWidth decides whether sizes are checked, so a case with frameWidth 0 leaves
        // frameHeight unchecked as well.
        if (c.frameWidth > 0)
        {
            EXPECT_EQ (frameWidth, c.frameWidth) << c.file;
            EXPECT_EQ (frameHeight, c.frameHeight) << c.file;
        }

        // Every frame has something on it.
        for (int k = 0; k < c.frames; ++k)
        {
            // Horizontal frames are cut here at k * frameWidth; vertical ones through
            // ImageStrip::frameBounds with the size measured above.
            const auto area = c.horizontal ? juce::Rectangle<int> (k * frameWidth, 0, frameWidth, frameHeight)
                                           : ImageStrip::frameBounds (k, frameWidth, frameHeight);
            const auto frame = image.getClippedImage (area);
            bool drawn = false;

            // Samples every second pixel in each direction and stops at the first with any alpha;
            // pixels drawn only on odd rows or columns would go unseen.
            for (int y = 0; y < frame.getHeight() && ! drawn; y += 2)
                for (int x = 0; x < frame.getWidth() && ! drawn; x += 2)
                    drawn = frame.getPixelAt (x, y).getAlpha() > 0;

            EXPECT_TRUE (drawn) << c.file << " frame " << k;
        }
    }

    // Makes one test for each entry of artwork, so a failing image is reported by itself and the
    // others still run.
    INSTANTIATE_TEST_SUITE_P (ControlsTable, ControlsArtwork, ::testing::ValuesIn (artwork));

    TEST (ControlsArtworkFrames, FramesOfAStripDiffer)
    {
        // A knob or drawbar whose frames were all alike would not move.
        for (const auto* file : { "knob.png", "db_small_white.png", "db_large_brown.png", "rot_anim.png", "tab_perc.png",
                                  "push_edit.png", "led.png", "rot_switch.png", "knob_vib.png", "star.png", "checkmark.png" })
        {
            const auto image = ControlsTest::embeddedImage (file);
            ASSERT_TRUE (image.isValid()) << file;

            // The count comes from the artwork table, so each file's frame count is declared in
            // one place for both tests.
            int frames = 0;

            for (const auto& c : artwork)
                if (juce::String (c.file) == file)
                    frames = c.frames;

            // Only the first and last frames are compared, over the full image width and the
            // height of one frame.
            const auto h = ImageStrip::frameHeight (image, frames);
            const auto first = image.getClippedImage (ImageStrip::frameBounds (0, image.getWidth(), h));
            const auto last = image.getClippedImage (ImageStrip::frameBounds (frames - 1, image.getWidth(), h));

            int differing = 0;

            for (int y = 0; y < h; ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    differing += first.getPixelAt (x, y) != last.getPixelAt (x, y) ? 1 : 0;

            // More than 10 differing pixels are needed, so a few stray pixels between otherwise
            // equal frames do not pass.
            EXPECT_GT (differing, 10) << file;
        }
    }

    TEST (ControlsArtworkFrames, DrawbarIsFullyOutInFrameZero)
    {
        // The layout runs drawbars reversed: frame 0 shows the drawbar pulled out, so its
        // cap sits at the bottom; frame 8 shows it pushed in, cap at the top.
        const auto strip = ControlsTest::embeddedImage ("db_large_white.png");
        ASSERT_TRUE (strip.isValid());

        // Samples column 17, the middle of a 34-wide large drawbar, at row y of the given frame,
        // with frames 195 high as the artwork table gives them; an alpha above 200 counts as the
        // drawbar's opaque paint.
        auto opaqueAt = [&] (int frame, int y) { return strip.getPixelAt (17, frame * 195 + y).getAlpha() > 200; };

        // Row 185 lies near the bottom of a 195-high frame and row 10 near its top: frame 0 must
        // be painted low, while frame 8, the last of 9, must be clear low and painted high.
        EXPECT_TRUE (opaqueAt (0, 185));
        EXPECT_FALSE (opaqueAt (8, 185));
        EXPECT_TRUE (opaqueAt (8, 10));
    }
}
