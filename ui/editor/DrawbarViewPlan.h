#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The four arrangements of the main page's 38 drawbars: 1 console (all small), 2
    compact (both B sets and the pedal large), 3 upper manual large, 4 lower manual
    large. A plan says, for each drawbar, whether it shows, where and with which strip. */
namespace DrawbarViewPlan
{
    constexpr int firstMode = 1;
    constexpr int lastMode = 4;

    struct Placement
    {
        juce::String controlId;
        bool visible = false;
        /** Main-page coordinates at the base size; empty when hidden. */
        juce::Rectangle<int> bounds;
        /** Image name of the strip ("db_large_brown.png"); empty when hidden. */
        juce::String stripName;
    };

    /** The drawbars of a mode in the order they are laid out: for each position the
        upper A, upper B, lower A and lower B drawbar, then the pedal drawbar of that
        position (positions 1 and 2 only). Empty for a mode outside 1..4. */
    std::vector<Placement> plan (int mode);

    /** The view button of a mode: "btn_DbView" + mode. */
    juce::String buttonId (int mode);

    /** The number after the 10 characters of "btn_DbView"; 0 when there is none. */
    int modeOfButton (const juce::String& controlId);

    /** The background animation's position for a mode; the animation shows frame
        mode - 1 and clamps the rest. */
    double backgroundPosition (int mode);

    /** The drag distance, in pixels, that moves a drawbar of this height over its full
        range: shorter drawbars move with shorter drags. */
    int dragDistance (int drawbarHeight);

    /** The colour of a drawbar by its position 1..9 in a set. */
    juce::String colourOfPosition (int position);
}
