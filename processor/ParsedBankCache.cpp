/*
 * Holds one parsed bank at a time behind a mutex: find returns it only when the root tag and every
 * byte match, and keep replaces it.
 */
#include "processor/ParsedBankCache.h"

#include <mutex>

namespace
{
    std::mutex cacheLock;
    std::shared_ptr<const ParsedBankCache::Entry> kept;
}

std::shared_ptr<const ParsedBankCache::Entry> ParsedBankCache::find (const juce::String& stem, const juce::MemoryBlock& bytes)
{
    const std::lock_guard<std::mutex> guard (cacheLock);
    if (kept != nullptr && kept->stem == stem && kept->bytes == bytes)
        return kept;
    return nullptr;
}

void ParsedBankCache::keep (std::shared_ptr<const Entry> entry)
{
    const std::lock_guard<std::mutex> guard (cacheLock);
    kept = std::move (entry);
}
