/*
 * Builds the notification bell as a path in 24 x 24 units: the body runs from the crown's top
 * centre down the right side, along the rim at y 19.5 and back up the left, and the clapper is a
 * half-round below.
 */
#include "services/BellIcon.h"

juce::Path makeBellIcon()
{
    juce::Path bell;
    // The clapper starts at y 20.5, below the rim, so the two shapes never overlap and both fill
    // solid.
    bell.setUsingNonZeroWinding (true);

    // Body: a crown at the top, flaring sides and a rim.
    bell.startNewSubPath (12.0f, 1.5f);
    bell.quadraticTo (13.5f, 1.5f, 13.6f, 3.2f);
    bell.cubicTo (17.2f, 4.0f, 19.0f, 7.0f, 19.0f, 10.5f);
    bell.lineTo (19.0f, 15.0f);
    bell.quadraticTo (19.4f, 17.2f, 21.5f, 18.5f);
    bell.lineTo (21.5f, 19.5f);
    bell.lineTo (2.5f, 19.5f);
    bell.lineTo (2.5f, 18.5f);
    bell.quadraticTo (4.6f, 17.2f, 5.0f, 15.0f);
    bell.lineTo (5.0f, 10.5f);
    bell.cubicTo (5.0f, 7.0f, 6.8f, 4.0f, 10.4f, 3.2f);
    bell.quadraticTo (10.5f, 1.5f, 12.0f, 1.5f);
    bell.closeSubPath();

    // Clapper below the rim.
    bell.startNewSubPath (9.5f, 20.5f);
    bell.lineTo (14.5f, 20.5f);
    bell.cubicTo (14.5f, 22.0f, 13.4f, 23.0f, 12.0f, 23.0f);
    bell.cubicTo (10.6f, 23.0f, 9.5f, 22.0f, 9.5f, 20.5f);
    bell.closeSubPath();

    return bell;
}
