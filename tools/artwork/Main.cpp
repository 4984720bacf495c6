// Draws every widget image of the control surface into the folder given as argument.

#include "Artwork.h"

#include <iostream>

int main (int argc, char* argv[])
{
    if (argc < 2)
    {
        std::cerr << "usage: zw6_artwork <output folder>\n";
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    Artwork::drawPanels (folder);
    Artwork::drawDrawbars (folder);
    Artwork::drawKnobs (folder);
    Artwork::drawButtons (folder);
    Artwork::drawIcons (folder);
    return 0;
}
