/*
 * Computes the tonewheel waveforms, a 50 Hz hum table and the scaled per-wheel tables a set plays,
 * and shares each result among builders. buildWheelFrequencies() fills the note frequencies that
 * buildWheelTables() passes to findOrCompute(). buildHumTable() and fillSet() then use the wheels
 * and hum last built. Each of the three caches is a function-static list under its own mutex. Each
 * list holds weak pointers, so a result lives only while some builder or set keeps it, and expired
 * entries are dropped at every lookup.
 */
#include "engine/tonewheel/WheelTableBuilder.h"

#include "engine/dsp/ResonantLowpass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace
{
    constexpr float twoPi = 6.2831855f;
    constexpr double semitone = 1.059463094359;
    constexpr double initialChaos = 19.19191919191919;

    // A per-wheel gain slope: each wheel below switchWheel adds `below` to a running gain that
    // starts at 1, and each wheel from switchWheel on adds `from`.
    struct Shape { float below; int switchWheel; float from; };

    // Shape 0 leaves every gain at 1, since switchWheel 92 lies past wheel 91. Rows 4..6 are rows
    // 1..3 with both slopes negated.
    constexpr Shape shapes[7] = {
        { 0.0f, 92, 0.0f },
        { 0.02f, 25, -0.0075f },
        { 0.009f, 52, -0.0128f },
        { 0.006f, 72, -0.0263f },
        { -0.02f, 25, 0.0075f },
        { -0.009f, 52, 0.0128f },
        { -0.006f, 72, 0.0263f },
    };

    const Shape& shapeFor (int index) noexcept
    {
        // Any index outside 1..6 falls back to the flat shape 0.
        return shapes[(index >= 1 && index <= 6) ? index : 0];
    }
}

WheelTableBuilder::WheelTableBuilder (float rate)
    : sampleRate (rate), wheels (std::make_shared<Wheels>()), humTable (std::make_shared<std::vector<float>>())
{
}

std::vector<float> WheelTableBuilder::getRawTable (int wheel) const
{
    // Returns a copy of the shared shape. Wheels above 12 get the builder's offset added, as
    // fillSet() adds it before scaling, while wheels 1..12 come back without it.
    auto raw = wheels->shape[(std::size_t) wheel];
    if (wheel > 12)
        for (auto& x : raw)
            x += offset[(std::size_t) wheel];
    return raw;
}

void WheelTableBuilder::buildWheelFrequencies (float a4Hz) noexcept
{
    // Starts at a4Hz / 64 raised three semitones: 440 Hz gives 6.875 × 1.1892 ≈ 8.176 Hz in slot
    // 0. Each later slot is a semitone higher, so slot 24 is two octaves up, ≈ 32.70 Hz. The
    // product is accumulated in double and narrowed per slot.
    double accumulator = (double) a4Hz * 0.015625 * semitone * semitone * semitone;

    for (auto& f : noteFrequency)
    {
        f = (float) accumulator;
        accumulator *= semitone;
    }
}

int WheelTableBuilder::longestTableFor (float rate, float a4Hz) noexcept
{
    // Wheel 1 is MIDI note 24, 45 semitones below A4: it has the longest table.
    const double f = (double) a4Hz * 0.015625 * std::pow (semitone, 3.0);
    // A zero, negative or NaN frequency reports maxTableLength + 1, as does any length over the
    // limit, so any result above maxTableLength means the table would not fit.
    if (! (f > 0.0))
        return maxTableLength + 1;
    const double len = (double) rate / f;
    return len > (double) maxTableLength ? maxTableLength + 1 : (int) len;
}

void WheelTableBuilder::buildWheelTables()
{
    // Switches to the shared wheels for this rate and these frequencies. The previous wheels stay
    // alive while a set's cache entry or another builder still holds them.
    wheels = findOrCompute (sampleRate, noteFrequency);

    // Each build draws new small offsets of wheels 13..91 (one draw for every wheel):
    // a new tuning gives every wheel a slightly different centre.
    for (int w = 1; w <= 91; ++w)
        offset[(std::size_t) w] = (float) random.next() / 32768.0f * 0.0003f;
}

namespace
{
    /** Whether two arrays of floats hold the same bits. */
    template <std::size_t N>
    bool sameBits (const std::array<float, N>& a, const std::array<float, N>& b) noexcept
    {
        // Bitwise equality, unlike ==: +0 and -0 differ, and a NaN matches a NaN with the same
        // bits. A cache hit therefore means the inputs are identical.
        return std::memcmp (a.data(), b.data(), sizeof (float) * N) == 0;
    }

    bool sameBits (float a, float b) noexcept { return std::memcmp (&a, &b, sizeof a) == 0; }
}

std::shared_ptr<const WheelTableBuilder::Wheels> WheelTableBuilder::findOrCompute (float rate, const std::array<float, 128>& notes)
{
    // Every instance of the instrument plays the same tuning at the same rate: the
    // waveforms are computed once and shared, read-only, while any builder holds them.
    struct Entry
    {
        float rate;
        std::array<float, 128> notes;
        std::weak_ptr<const Wheels> wheels;
    };
    static std::mutex lock;
    static std::vector<Entry> entries;

    const std::lock_guard<std::mutex> guard (lock);
    // Entries whose wheels every holder has released are pruned first, so the list holds one entry
    // per live rate and tuning.
    entries.erase (std::remove_if (entries.begin(), entries.end(), [] (const Entry& e) { return e.wheels.expired(); }),
                   entries.end());

    for (const auto& e : entries)
        if (sameBits (e.rate, rate) && sameBits (e.notes, notes))
            if (auto found = e.wheels.lock())
                return found;

    // The computation runs under the lock, so a builder asking for the same tuning meanwhile waits
    // and then finds this result instead of computing it again.
    auto computed = compute (rate, notes);
    entries.push_back ({ rate, notes, computed });
    return computed;
}

std::shared_ptr<const WheelTableBuilder::Wheels> WheelTableBuilder::compute (float sampleRate, const std::array<float, 128>& noteFrequency)
{
    auto result = std::make_shared<Wheels>();
    auto& wheels = *result;

    for (int w = 1; w <= 12; ++w)
    {
        // Each table holds one cycle of the lowest octave, truncated to whole samples, and f is
        // the frequency that length really plays. At 44100 Hz with A4 = 440, wheel 1 (slot 24,
        // 32.703 Hz) gets 1348 samples and plays 44100 / 1348 ≈ 32.715 Hz.
        const int len = std::max (1, (int) (sampleRate / noteFrequency[(std::size_t) (23 + w)]));
        const float f = sampleRate / (float) len;

        for (int octave = 0; octave < 7; ++octave)
        {
            // Wheels w, w + 12, ..., w + 72 share that length and hold 1, 2, ..., 64 cycles, so
            // each octave of wheels 1..84 is an exact multiple of wheel w.
            wheels.length[(std::size_t) (w + 12 * octave)] = len;
            wheels.frequency[(std::size_t) (w + 12 * octave)] = f * (float) (1 << octave);
        }
    }

    // The top seven wheels hold 128 cycles in a slightly shorter table: about 0.2 % sharp.
    for (int w = 85; w <= 91; ++w)
    {
        // Wheel 85 takes wheel 73's 1348 samples to 1345 and plays 128 × 44100 / 1345 ≈ 4196.9 Hz,
        // against 4187.5 Hz for twice wheel 73.
        const int len = std::max (1, (int) ((float) wheels.length[(std::size_t) (w - 12)] * 0.998f));
        wheels.length[(std::size_t) w] = len;
        wheels.frequency[(std::size_t) w] = sampleRate / (float) len * 128.0f;
    }

    const float radiansPerSample = twoPi / sampleRate;

    for (int w = 1; w <= 91; ++w)
    {
        const int len = wheels.length[(std::size_t) w];
        const float f = wheels.frequency[(std::size_t) w];
        // Without the builder's offset, added where the tables are read.
        auto& raw = wheels.shape[(std::size_t) w];
        raw.assign ((std::size_t) len, 0.0f);

        if (w <= 12)
        {
            auto& complex = wheels.complex[(std::size_t) w];
            complex.assign ((std::size_t) len, 0.0f);
            // f2 is wheel w + 12's frequency, exactly 2f, so the added octave at 0.3 also
            // completes whole cycles in len samples.
            const float f2 = wheels.frequency[(std::size_t) (w + 12)];

            for (int j = 0; j < len; ++j)
            {
                const float t = f * (float) j * radiansPerSample;
                const float r = (std::sin (t) + 0.3f * std::sin (f2 * (float) j * twoPi / sampleRate)) * 0.005f;
                raw[(std::size_t) j] = r;
                // The complex variant adds a tanh-shaped ninth power of the offset sine to the raw
                // sample and halves the sum.
                complex[(std::size_t) j] = (std::tanh (2.0f * std::pow (std::sin (t) + 0.12f, 9.0f)) + r) * 0.5f * 0.005f;
            }
        }
        else if (w <= 60)
        {
            // The harmonics' weight falls with the cube of the wheel number: 9000 / 2197 ≈ 4.10 at
            // wheel 13 and 9000 / 216000 ≈ 0.042 at wheel 60.
            const float weight = 9000.0f / (float) (w * w * w);

            for (int j = 0; j < len; ++j)
            {
                const float t = f * (float) j * radiansPerSample;
                float s = 0.0f;

                // Harmonics 2..11 are weighted 1 / c^4, with odd ones added and even ones
                // subtracted. Each completes whole cycles in the table, so the waveform loops
                // without a jump.
                for (int c = 2; c <= 11; ++c)
                {
                    const float term = std::sin ((float) c * t) / (float) (c * c * c * c);
                    s += (c % 2 != 0) ? term : -term;
                }

                raw[(std::size_t) j] = (std::sin (t) + weight * s) * 0.005f;
            }
        }
        else
        {
            // Wheels 61..91 are plain sines.
            for (int j = 0; j < len; ++j)
                raw[(std::size_t) j] = std::sin (f * (float) j * radiansPerSample) * 0.005f;
        }
    }

    return result;
}

void WheelTableBuilder::buildHumTable (float noiseCoefficient)
{
    // The same for every builder of a rate and noise: shared as the wheels are.
    struct Entry
    {
        float rate, noise;
        std::weak_ptr<const std::vector<float>> table;
    };
    static std::mutex lock;
    static std::vector<Entry> entries;

    const std::lock_guard<std::mutex> guard (lock);
    entries.erase (std::remove_if (entries.begin(), entries.end(), [] (const Entry& e) { return e.table.expired(); }),
                   entries.end());

    for (const auto& e : entries)
        if (sameBits (e.rate, sampleRate) && sameBits (e.noise, noiseCoefficient))
            if (auto found = e.table.lock())
            {
                humTable = std::move (found);
                return;
            }

    // Computed under the lock, as the wheels are, so concurrent builders with the same rate and
    // noise compute it once.
    humTable = computeHumTable (sampleRate, noiseCoefficient);
    entries.push_back ({ sampleRate, noiseCoefficient, humTable });
}

std::shared_ptr<const std::vector<float>> WheelTableBuilder::computeHumTable (float sampleRate, float noiseCoefficient)
{
    // One 50 Hz period in whole samples, at least 1, and the table holds 16 periods: 960 and 15360
    // samples at 48000 Hz.
    const int period = std::max (1, (int) (sampleRate / 50.0f));
    const int humLength = 16 * period;
    auto table = std::make_shared<std::vector<float>> ((std::size_t) humLength, 0.0f);
    auto& humTable = *table;

    // A private copy of the noise generator and its filter, from their initial state:
    // the table must not depend on how long the engine has been playing.
    double chaos = initialChaos;
    ResonantLowpass noiseFilter;
    noiseFilter.setup (noiseCoefficient, 0.0f);

    for (int i = 0; i < humLength; ++i)
    {
        const double y = chaos * chaos;
        // u is the fractional part of chaos², in [0, 1). chaos then restarts from u + 19, so it
        // stays in [19, 20) and its square never grows.
        const double u = y - std::floor (y);
        chaos = u + 19.0;

        // u is mapped to [-0.1, 0.1) before the lowpass.
        const float noise = noiseFilter.lowpassWithoutOffset (0.1f * (2.0f * (float) u - 1.0f));
        const float m = twoPi * (float) i / (float) period;
        // A soft-clipped 50 Hz sine at 0.5 plus a soft-clipped 100 Hz sine at 0.2, both completing
        // whole cycles over 16 periods, plus the noise.
        humTable[(std::size_t) i] = 0.2f * std::tanh (3.0f * std::sin (2.0f * m))
                                  + 0.5f * std::tanh (6.0f * std::sin (m)) + noise;
    }

    return table;
}

float WheelTableBuilder::shapeGain (int shapeIndex, int wheel) noexcept
{
    const auto& shape = shapeFor (shapeIndex);
    float g = 1.0f;

    // Sums the same running gain that fillSet() builds. Shape 1 at wheel 30 adds 24 × 0.02 for
    // wheels 1..24 and 6 × -0.0075 for wheels 25..30, giving 1.435.
    for (int w = 1; w <= wheel; ++w)
        g += (w < shape.switchWheel) ? shape.below : shape.from;

    return g;
}

void WheelTableBuilder::fillSet (WheelTableSet& set, const GeneratorModel& model, int shapeIndex, bool complexWheels) const
{
    const auto& shape = shapeFor (shapeIndex);
    const auto& wheelLength = wheels->length;
    set.wheelLength = wheelLength;
    // Lengths and restart positions are filled in on every call, cache hit or not; only the table
    // samples are shared.
    set.restartPosition = {};

    // The tables of a set depend only on these inputs: engines that build the same set
    // (every instance starts from the same state) share one copy of its samples.
    struct Key
    {
        // Wheels and hum are compared by address. Equal addresses mean the same objects, because
        // the entry holding a key keeps both alive, so neither address can be reused while the key
        // is listed.
        const Wheels* wheels;
        std::array<float, numSlots> offset, level;
        int shape;
        bool complex;
        const std::vector<float>* hum;

        bool operator== (const Key& k) const noexcept
        {
            return wheels == k.wheels && sameBits (offset, k.offset) && sameBits (level, k.level) && shape == k.shape
                && complex == k.complex && hum == k.hum;
        }
    };
    // Shapes outside 1..6 map to 0, as shapeFor() does, so they share the flat tables. The offset
    // covers all slots, wheels 1..12 included.
    Key key { wheels.get(), offset, {}, shapeIndex >= 1 && shapeIndex <= 6 ? shapeIndex : 0, complexWheels, humTable.get() };
    std::copy (std::begin (model.level), std::end (model.level), key.level.begin());

    struct Entry
    {
        Key key;
        std::weak_ptr<const WheelTableSet::Tables> tables;
        // What the key points at stays alive while the tables do.
        std::shared_ptr<const Wheels> wheels;
        std::shared_ptr<const std::vector<float>> hum;
    };
    static std::mutex lock;
    static std::vector<Entry> entries;

    const std::lock_guard<std::mutex> guard (lock);
    // Sets whose tables every holder released are pruned before the lookup.
    entries.erase (std::remove_if (entries.begin(), entries.end(), [] (const Entry& e) { return e.tables.expired(); }),
                   entries.end());

    for (int w = 1; w <= 91; ++w)
    {
        const auto slot = (std::size_t) w;
        const int len = wheelLength[slot];

        // Wheels 44..48 are wired in reverse phase and start a third into their table.
        const bool reversed = (w >= 44 && w <= 48);
        // Reversed wheels 44..48 restart a third into their table and wheels from 49 halfway, the
        // rest at 0. A 1348-sample table would restart at 449 or 674.
        if (reversed)
            set.restartPosition[slot] = len / 3;
        else if (w >= 49)
            set.restartPosition[slot] = len / 2;
    }

    // The cached tables' hum copy has this length, because the hum table's address is part of the
    // key.
    set.humLength = (int) humTable->size();
    for (const auto& e : entries)
        if (e.key == key)
            if (auto found = e.tables.lock())
            {
                set.tables = std::move (found);
                return;
            }

    auto tables = std::make_shared<WheelTableSet::Tables>();
    // g runs through the wheels in order, as shapeGain() does, so wheel w's gain is
    // shapeGain(shapeIndex, w) times its level.
    float g = 1.0f;
    for (int w = 1; w <= 91; ++w)
    {
        const auto slot = (std::size_t) w;
        const int len = wheelLength[slot];
        const bool reversed = (w >= 44 && w <= 48);
        const float sign = reversed ? -1.0f : 1.0f;
        g += (w < shape.switchWheel) ? shape.below : shape.from;
        const float gain = g * model.level[slot];

        auto& table = tables->wheel[slot];
        // runOn samples past len repeat the start of the table, so reading up to runOn samples
        // beyond len continues the waveform without a wrap.
        table.resize ((std::size_t) (len + WheelTableSet::runOn));

        const bool useComplex = (w <= 12 && complexWheels);
        const auto& source = useComplex ? wheels->complex[slot] : wheels->shape[slot];
        // Only wheels 44..48 are reversed, and they never use the complex tables, so the sign
        // never reaches a complex table.
        const float factor = useComplex ? gain : gain * sign;

        // The raw waveform is the shape plus the builder's offset (wheels 13..91).
        if (w > 12)
        {
            const float off = offset[slot];
            for (int j = 0; j < len; ++j)
                table[(std::size_t) j] = factor * (source[(std::size_t) j] + off);
        }
        else
        {
            for (int j = 0; j < len; ++j)
                table[(std::size_t) j] = factor * source[(std::size_t) j];
        }
        // j % len lets runOn exceed a short table: len 3 with runOn 4 repeats samples 0, 1, 2, 0.
        for (int j = 0; j < WheelTableSet::runOn; ++j)
            table[(std::size_t) (len + j)] = table[(std::size_t) (j % len)];
    }

    // The tables take their own copy of the hum samples, independent of any later hum table the
    // builder picks.
    tables->hum = *humTable;
    set.tables = tables;
    // The entry is listed only once the tables are complete, and still under the lock, so no
    // lookup ever finds a half-filled set.
    entries.push_back ({ key, tables, wheels, humTable });
}
