#include "services/ExchangeIcon.h"

#include "resources/EmbeddedResources.h"

juce::Image loadExchangeIcon (const char* fileName)
{
    char resourceName[128] {};
    EmbeddedResources::resourceNameFor (fileName, resourceName, (int) sizeof (resourceName));

    int size = 0;
    const char* data = EmbeddedResources::lookup (resourceName, size);
    if (data == nullptr || size <= 0)
        return {};

    // The embedded bytes stay put for the program's life, so the cache may key by them.
    return juce::ImageCache::getFromMemory (data, size);
}
