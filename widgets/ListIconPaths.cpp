/*
 * Builds the list widgets' icon paths from embedded resource data; a resource that cannot be found
 * or has no bytes gives an empty path.
 */
#include "widgets/ListIconPaths.h"
#include "resources/EmbeddedResources.h"

namespace
{
juce::Path loadEmbeddedPath (const char* resourceName)
{
    juce::Path path;
    int size = 0;

    if (auto* data = EmbeddedResources::lookup (resourceName, size); data != nullptr && size > 0)
        path.loadPathFromData (data, (size_t) size);

    return path;
}
}

juce::Path ListIconPaths::rollerIcon()    { return loadEmbeddedPath ("rollericon_path"); }
juce::Path ListIconPaths::selectionMark() { return loadEmbeddedPath ("selectionmark_path"); }
