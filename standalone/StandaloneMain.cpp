// The standalone program's entry: the framework's standalone client supplies main() and
// creates this application through juce_CreateApplication. This file is the only one
// that defines it, and only the standalone program pulls it out of the shared library.

#include "standalone/StandaloneFilterApp.h"

START_JUCE_APPLICATION (QvoStandalone::StandaloneFilterApp)
