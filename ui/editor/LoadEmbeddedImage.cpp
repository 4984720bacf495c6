#include "ui/editor/LoadEmbeddedImage.h"
#include "resources/EmbeddedResources.h"

juce::Image loadEmbeddedImage (const juce::String& fileName)
{
    if (fileName.isEmpty())
        return {};

    char resourceName[256] {};
    EmbeddedResources::resourceNameFor (fileName.toRawUTF8(), resourceName, (int) sizeof (resourceName));

    int size = 0;
    const char* data = EmbeddedResources::lookup (resourceName, size);
    if (data == nullptr || size <= 0)
        return {};

    // The cache keys images by the address of their bytes, which stay put for the
    // program's life.
    return juce::ImageCache::getFromMemory (data, size);
}
