/*
 * Finds compiled-in resources by name. It hashes the name the same way as the build-time generator
 * and searches the table that the generator sorted by hash.
 */
#include "resources/EmbeddedResources.h"
#include "EmbeddedResourcesData.h"

#include <cstring>

namespace EmbeddedResources
{
void resourceNameFor (const char* fileName, char* out, int outCapacity)
{
    if (out == nullptr || outCapacity <= 0)
        return;

    // The output is cut at outCapacity - 1 characters and is always zero-terminated.
    int n = 0;
    for (auto* p = fileName; p != nullptr && *p != 0 && n < outCapacity - 1; ++p)
    {
        if (*p == '-')
            continue;
        out[n++] = (*p == '.' ? '_' : *p);
    }
    out[n] = 0;
}

uint32_t hashOf (const char* name)
{
    uint32_t h = 0;
    for (auto* p = name; p != nullptr && *p != 0; ++p)
        h = h * 31u + (uint32_t) (int32_t) (signed char) *p;
    return h;
}

const char* lookupIn (const Table& t, const char* resourceName, int& size)
{
    size = 0;
    if (resourceName == nullptr || *resourceName == 0)
        return nullptr;

    const auto h = hashOf (resourceName);
    int lo = 0, hi = t.count;

    while (lo < hi)   // first entry whose hash is not below h
    {
        const int mid = (lo + hi) / 2;
        if (t.entries[mid].hash < h)
            lo = mid + 1;
        else
            hi = mid;
    }

    // Names that share a hash sit next to each other after the lower bound, so each of them is
    // compared in full.
    for (int i = lo; i < t.count && t.entries[i].hash == h; ++i)
    {
        if (std::strcmp (t.entries[i].name, resourceName) == 0)
        {
            size = t.entries[i].size;
            return t.entries[i].data;
        }
    }
    return nullptr;
}

const Table& table()
{
    return EmbeddedResourcesData::table;
}

const char* lookup (const char* resourceName, int& size)
{
    return lookupIn (table(), resourceName, size);
}
} // namespace EmbeddedResources
