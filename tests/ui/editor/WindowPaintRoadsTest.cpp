// What a window shows after it painted: a few small areas go to the display over its
// connection, a whole window through shared memory. Read back from the display, both
// must be the colours painted, in the right channels and at the right places.

#include "support/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

namespace
{
struct Plain : juce::Component
{
    juce::Colour colour;
    explicit Plain (juce::Colour c) : colour (c) { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (colour); }
};

/** The window's pixel at (x, y) as the display holds it now. */
juce::Colour shown (juce::ComponentPeer& peer, int x, int y)
{
    const auto snapshot = juce::createSnapshotOfNativeWindow (peer.getNativeHandle());
    return snapshot.isValid() && snapshot.getBounds().contains (x, y) ? snapshot.getPixelAt (x, y).withAlpha ((juce::uint8) 255)
                                                                       : juce::Colour();
}
}

TEST (WindowPaintRoads, SmallAndWholePaintsReachTheDisplayAsPainted)
{
    // Distinct red, green and blue in each colour: a swapped channel shows.
    const juce::Colour first (0xFF3080C0), second (0xFFC05020), third (0xFF20C070), fourth (0xFF9030F0);

    Plain window (first), spot (second), otherSpot (second);
    window.setBounds (1100, 880, 170, 130); // a corner where no other test's window goes
    window.addAndMakeVisible (spot);
    window.addAndMakeVisible (otherSpot);
    spot.setBounds (10, 10, 30, 30);
    otherSpot.setBounds (100, 70, 30, 30);
    window.addToDesktop (0);
    window.setVisible (true);
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);

    ASSERT_TRUE (MessagePump::until ([&] { return shown (*peer, 60, 60) == first && shown (*peer, 20, 20) == second; }))
        << "the first paint, the whole window";

    // Two small areas at once: one image of their own, sent over the connection.
    spot.colour = otherSpot.colour = third;
    spot.repaint();
    otherSpot.repaint();
    peer->performAnyPendingRepaintsNow();
    EXPECT_TRUE (MessagePump::until ([&] { return shown (*peer, 20, 20) == third && shown (*peer, 115, 85) == third; }))
        << "small areas: " << shown (*peer, 20, 20).toString() << " " << shown (*peer, 115, 85).toString();
    EXPECT_EQ (shown (*peer, 60, 60), first) << "nothing around them changed";

    // The whole window again, through shared memory where the display has it.
    window.colour = fourth;
    window.repaint();
    peer->performAnyPendingRepaintsNow();
    EXPECT_TRUE (MessagePump::until ([&] { return shown (*peer, 60, 60) == fourth && shown (*peer, 165, 5) == fourth; }))
        << "whole window: " << shown (*peer, 60, 60).toString();
    EXPECT_EQ (shown (*peer, 20, 20), third);

    // And a small one after it, while the whole one may still be on its way.
    spot.colour = second;
    spot.repaint();
    peer->performAnyPendingRepaintsNow();
    EXPECT_TRUE (MessagePump::until ([&] { return shown (*peer, 20, 20) == second; }))
        << "small area after a whole one: " << shown (*peer, 20, 20).toString();
}
