#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

/** Which parameters changed since the reader last looked, with a few bits of news for
    each (a new value, a gesture begun or ended), for a reader that looks every block: the
    LV2 client, which tells the host what the plug-in changed itself. Any thread marks;
    one thread takes.

    The reader's work is in proportion to what changed, not to how many parameters there
    are: besides each parameter's bits, one bit per parameter says that it has news, and
    one bit per 64 parameters that one of them has. A block with no news reads one word
    per 4,096 parameters; the framework's cache it replaces swapped a word per eight
    parameters and looked at each of their places, every block.

    Nothing is lost: a parameter marked while the reader takes is taken now or at the
    next look, and a look never reports a parameter without news. No lock, no wait, no
    allocation after construction. The VST3 wrapper keeps the values it reports to the
    host with one too.
*/
class ChangedParameterFlags
{
public:
    explicit ChangedParameterFlags (std::size_t numParametersIn)
        : numParameters (numParametersIn),
          news (numParametersIn),
          marked ((numParametersIn + bitsPerWord - 1) / bitsPerWord),
          summary ((marked.size() + bitsPerWord - 1) / bitsPerWord)
    {
    }

    std::size_t size() const noexcept { return numParameters; }

    /** Adds bits to a parameter's news; any thread. An index past the end changes nothing. */
    void set (std::size_t index, std::uint32_t bits) noexcept
    {
        if (index >= numParameters || bits == 0)
            return;

        // The bits first, then the marks that lead to them: a reader that follows a mark
        // finds the bits there.
        news[index].fetch_or (bits, std::memory_order_release);
        const auto word = index / bitsPerWord;
        marked[word].fetch_or (bitOf (index), std::memory_order_release);
        summary[word / bitsPerWord].fetch_or (bitOf (word), std::memory_order_release);
    }

    /** Calls callback (index, bits) for each parameter with news, in index order, and
        clears it. The one reading thread. */
    template <typename Callback>
    void takeEach (Callback&& callback)
    {
        for (std::size_t s = 0; s < summary.size(); ++s)
        {
            if (summary[s].load (std::memory_order_relaxed) == 0)
                continue;

            for (auto words = summary[s].exchange (0, std::memory_order_acq_rel); words != 0; words &= words - 1)
            {
                const auto word = s * bitsPerWord + (std::size_t) __builtin_ctzll (words);

                for (auto indices = marked[word].exchange (0, std::memory_order_acq_rel); indices != 0; indices &= indices - 1)
                {
                    const auto index = word * bitsPerWord + (std::size_t) __builtin_ctzll (indices);

                    // Taken already by a look between the marks of a later change.
                    if (const auto bits = news[index].exchange (0, std::memory_order_acq_rel); bits != 0)
                        callback (index, bits);
                }
            }
        }
    }

private:
    static constexpr std::size_t bitsPerWord = 64;
    static std::uint64_t bitOf (std::size_t position) noexcept { return std::uint64_t { 1 } << (position % bitsPerWord); }

    std::size_t numParameters;
    std::vector<std::atomic<std::uint32_t>> news;
    std::vector<std::atomic<std::uint64_t>> marked;
    std::vector<std::atomic<std::uint64_t>> summary;
};
