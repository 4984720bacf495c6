// The drawbar preset icons on the main page's preset keys: drawn from the engine's preset
// table, rebuilt on "RefreshDbPresetIcons", and storing the B set after a confirmation.

#include "EditorOnScreen.h"

#include "core/ControlTable.h"
#include "engine/chain/OrganSignalChain.h"
#include "support/TestOutput.h"
#include "ui/editor/DrawbarRegistrationView.h"
#include "widgets/QvoDialogWindow.h"
#include "widgets/SquareButton.h"

#include <gtest/gtest.h>

using MapTableTest::EditorOnScreen;

namespace
{
// Collects the panel's direct children that are drawbar icons, in child order. The count after a
// rebuild shows whether old icons were removed or left beside the new ones.
std::vector<DrawbarRegistrationView*> iconsOn (juce::Component& panel)
{
    std::vector<DrawbarRegistrationView*> icons;
    for (auto* child : panel.getChildren())
        if (auto* icon = dynamic_cast<DrawbarRegistrationView*> (child))
            icons.push_back (icon);
    return icons;
}

// Matches on the icon's exact left edge in panel coordinates and returns the first match, or
// nullptr when no icon starts at that x.
DrawbarRegistrationView* iconAt (juce::Component& panel, int x)
{
    for (auto* icon : iconsOn (panel))
        if (icon->getX() == x)
            return icon;
    return nullptr;
}

// Writes all nine drawbars of one preset slot while holding the processor's chainLock. Manual 0 is
// the upper manual and 1 the lower, as the store test below shows.
void setPreset (PluginProjectAudioProcessor& p, int manual, int slot, const std::array<float, 9>& values)
{
    const juce::SpinLock::ScopedLockType lock (p.chainLock);
    for (int d = 0; d < 9; ++d)
        p.signalChain->setDrawbarPreset (manual, slot, d, values[(size_t) d]);
}

// Reads the nine values back under the same lock, so a test compares whole presets rather than
// single drawbars.
std::array<float, 9> presetOf (PluginProjectAudioProcessor& p, int manual, int slot)
{
    std::array<float, 9> values {};
    const juce::SpinLock::ScopedLockType lock (p.chainLock);
    for (int d = 0; d < 9; ++d)
        values[(size_t) d] = p.signalChain->getDrawbarPreset (manual, slot, d);
    return values;
}
}

TEST (DrawbarPresetIcons, NineBarsHangFromTheTopAndAPushedInBarStillShows)
{
    DrawbarRegistrationView icon;
    icon.setBounds (0, 0, 27, 21);
    for (size_t i = 0; i < 9; ++i)
        icon.values[i] = i == 4 ? 1.0f : 0.1f;   // all in but the fifth

    // The image is cleared to transparent, so any pixel the icon does not paint keeps alpha 0; the
    // gap and length checks rely on that.
    juce::Image image (juce::Image::ARGB, 27, 21, true);
    {
        juce::Graphics g (image);
        icon.paintEntireComponent (g, false);
    }
    // Scaled up ten times with low-quality resampling, which keeps each pixel a crisp block in the
    // saved picture.
    TestOutput::writePng (image.rescaled (270, 210, juce::Graphics::lowResamplingQuality), "maptable", "drawbar_icon.png");

    for (int bar = 0; bar < 9; ++bar)
    {
        // Bars are three pixels apart: two painted, one gap. For example, bar 4 covers x 12 and
        // 13, and x 14 stays empty.
        const int x = 3 * bar;
        EXPECT_GT (image.getPixelAt (x, 0).getAlpha(), 0) << "bar " << bar;
        EXPECT_GT (image.getPixelAt (x + 1, 1).getAlpha(), 0) << "bar " << bar << " is two pixels wide";
        EXPECT_EQ (image.getPixelAt (x + 2, 0).getAlpha(), 0) << "a gap after bar " << bar;
        // A pushed-in value of 0.1 of the 21-pixel height is about 2 pixels, so row 4 is empty.
        // The fifth bar at 1.0 reaches row 20.
        if (bar == 4)
            EXPECT_GT (image.getPixelAt (x, 20).getAlpha(), 0) << "the pulled-out bar reaches the bottom";
        else
            EXPECT_EQ (image.getPixelAt (x, 4).getAlpha(), 0) << "bar " << bar << " is about two pixels long";
    }
    const auto grey = image.getPixelAt (0, 0);
    EXPECT_NEAR (grey.getAlpha(), 0x80, 2) << "half-transparent light grey";
}

TEST (DrawbarPresetIcons, DrawnFromThePresetTableAndStoredAfterConfirmation)
{
    EditorOnScreen e;
    auto* panel = e.surface().getPanel ("panel_main");
    ASSERT_NE (panel, nullptr);

    setPreset (*e.processor, 1, 7, { 0.0f, 0.5f, 1.0f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 1.0f });
    // Two refreshes in a row: if a rebuild added icons instead of replacing them, the count would
    // be 36, not 18.
    e.editor->actionListenerCallback ("RefreshDbPresetIcons");
    e.editor->actionListenerCallback ("RefreshDbPresetIcons");
    ASSERT_EQ (iconsOn (*panel).size(), 18u) << "a rebuild replaces the icons";

    // Each icon sits on its preset key: upper from x 90, lower from x 582, 36 apart.
    for (int n = 1; n <= 9; ++n)
    {
        // For example, n = 3 gives x 162 for the upper icon and 654 for the lower one; the upper
        // one at 162 is clicked below.
        for (int x : { 90 + 36 * (n - 1), 582 + 36 * (n - 1) })
        {
            auto* icon = iconAt (*panel, x);
            ASSERT_NE (icon, nullptr) << x;
            EXPECT_EQ (icon->getBounds(), juce::Rectangle<int> (x, 490, 27, 21));
        }
    }
    auto* lower7 = iconAt (*panel, 582 + 36 * 6);
    // Each icon shows 0.9 × value + 0.1, so a bar at 0 is still drawn. For example, 0.5 gives 0.55
    // and 0.25 gives 0.325.
    const std::array<float, 9> shown { 0.1f, 0.55f, 1.0f, 0.1f, 0.325f, 0.1f, 0.1f, 0.1f, 1.0f };
    for (size_t d = 0; d < 9; ++d)
        EXPECT_FLOAT_EQ (lower7->values[d], shown[d]) << d;

    // A click on upper icon 3 asks first; Cancel keeps the preset.
    const std::array<float, 9> registration { 0.875f, 0.75f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.125f };
    // The upper B registration, as the drawbars set it.
    for (int d = 0; d < 9; ++d)
        e.processor->getParameters()[findControlIndex ("sld_db_up_b" + juce::String (d + 1))]->setValueNotifyingHost (registration[(size_t) d]);
    const auto stored3 = presetOf (*e.processor, 0, 3);
    const auto lower3 = presetOf (*e.processor, 1, 3);
    // Without this, storing the registration could pass without changing anything.
    ASSERT_NE (stored3, registration);

    auto& dialog = e.editor->getDialog();
    e.click (*iconAt (*panel, 162));
    ASSERT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.getType(), (int) QvoDialogWindow::confirmation);
    EXPECT_EQ (dialog.getTitle(), "STORE UPPER PRESET?");
    EXPECT_EQ (dialog.getText(), "Store Upper B registration to preset n. 3 ");
    e.click (dialog.getCancelButton());
    // Lets anything posted by the Cancel click run before the preset and the "UP3" setting are
    // checked.
    MessagePump::drain (3);
    EXPECT_EQ (presetOf (*e.processor, 0, 3), stored3);
    EXPECT_EQ (e.processor->getGlobalSetting ("UP3", "none"), "none");

    e.click (*iconAt (*panel, 162));
    ASSERT_TRUE (dialog.isVisible());
    e.click (dialog.getOkButton());
    // The keys are saved, and the icons rebuilt by the message that follows.
    MessagePump::until ([&] { return e.processor->getGlobalSetting ("UP3", "none") != "none"; });
    MessagePump::drain (3);
    EXPECT_EQ (presetOf (*e.processor, 0, 3), registration);
    EXPECT_EQ (e.processor->getGlobalSetting ("UP3", "none"), "0.875,0.75,1,0,0,0,0,0,0.125");
    EXPECT_EQ (presetOf (*e.processor, 1, 3), lower3) << "the lower manual is left alone";

    ASSERT_EQ (iconsOn (*panel).size(), 18u);
    auto* upper3 = iconAt (*panel, 162);
    ASSERT_NE (upper3, nullptr);
    for (size_t d = 0; d < 9; ++d)
        EXPECT_FLOAT_EQ (upper3->values[d], 0.9f * registration[d] + 0.1f) << "the icon shows the stored registration";

    TestOutput::writePng (e.editor->createComponentSnapshot ({ 60, 420, 900, 110 }, true, 2.0f), "maptable", "drawbar_preset_icons.png");

    // The settings file holds the stored preset: the next instance plays it.
    e.close();
    PluginProjectAudioProcessor next;
    next.prepareToPlay (44100.0, 256);
    EXPECT_EQ (next.getGlobalSetting ("UP3", "none"), "0.875,0.75,1,0,0,0,0,0,0.125");
    EXPECT_EQ (presetOf (next, 0, 3), registration);
}
