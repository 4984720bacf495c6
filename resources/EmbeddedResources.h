#pragma once

#include <cstdint>

/** The files compiled into the program: layouts, preset files, the factory bank, help
    pages and images. Each is reached by its resource name, which is its file name with
    every "." replaced by "_" and every "-" removed ("ZW6II.xml" -> "ZW6II_xml").

    Every resource's bytes are followed by one zero byte that its size does not count,
    so text resources can also be read as zero-terminated text. The table is generated
    at build time from the files in this folder; the named constants (bytes and size
    under the resource name) are in "EmbeddedResourcesData.h".
*/
namespace EmbeddedResources
{
    struct Entry
    {
        const char* name;
        uint32_t hash;
        const char* data;
        int size;
    };

    /** A generated table: entries sorted by hash, then by name. */
    struct Table
    {
        const Entry* entries;
        int count;
    };

    /** The resource name of a file name: "." becomes "_", "-" is dropped. */
    void resourceNameFor (const char* fileName, char* out, int outCapacity);

    /** The hash of a resource name: h = h * 31 + c over its bytes (as signed chars),
        in unsigned 32-bit arithmetic. */
    uint32_t hashOf (const char* name);

    /** Returns the bytes of the named resource and stores its size; for an unknown,
        empty or null name returns nullptr and stores 0. The name is compared in full,
        so two names that happen to share a hash are never confused. */
    const char* lookup (const char* resourceName, int& size);

    /** The same search over another generated table. */
    const char* lookupIn (const Table& table, const char* resourceName, int& size);

    /** The program's own table. */
    const Table& table();
}
