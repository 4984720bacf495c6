#pragma once

#include <atomic>

/** A single value that one thread sets and another reads at its next sample.

    The legacy engine's settings are written by whichever thread changes a parameter
    and read by the audio thread; wrapping them keeps those exchanges defined without
    making the code that uses them any harder to read. Loads and stores are relaxed:
    each value stands alone, nothing is ordered against anything else. Compound
    assignments are a load followed by a store, which is right for values that only
    one thread modifies that way. */
template <typename T>
class LegacyRelaxed
{
public:
    LegacyRelaxed() noexcept : value (T {}) {}
    LegacyRelaxed (T initial) noexcept : value (initial) {}
    LegacyRelaxed (const LegacyRelaxed& other) noexcept : value (other.load()) {}

    LegacyRelaxed& operator= (const LegacyRelaxed& other) noexcept { store (other.load()); return *this; }
    LegacyRelaxed& operator= (T newValue) noexcept { store (newValue); return *this; }

    operator T() const noexcept { return load(); }

    T load() const noexcept { return value.load (std::memory_order_relaxed); }
    void store (T newValue) noexcept { value.store (newValue, std::memory_order_relaxed); }

    LegacyRelaxed& operator+= (T delta) noexcept { store (T (load() + delta)); return *this; }
    LegacyRelaxed& operator-= (T delta) noexcept { store (T (load() - delta)); return *this; }

private:
    std::atomic<T> value;
};
