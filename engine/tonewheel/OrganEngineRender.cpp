// The per-sample render of the tonewheel engine: wheels with their crosstalk, keys,
// pedals, leakage and hum, the wandering output delay and the swell stage.

#include "engine/tonewheel/OrganEngine.h"
#include "engine/dsp/WideClones.h"
#include "engine/tonewheel/WheelCouplingData.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined (__SSE2__)
 #include <emmintrin.h>
#endif
#if defined (__x86_64__) || defined (__i386__)
 #include <immintrin.h>
#endif
#include <utility>

ZW6_WIDE_CLONES float OrganEngine::renderSample() noexcept
{
    // Settings and tables from other threads join at this sample boundary.
    if (pendingChanges != 0)
        applyPendingChanges();

    if (exchange.hasFresh())
        if (auto* fresh = exchange.takeFresh())
            takeWheelTables (*fresh);

    ++sampleClock;

    keyCrosstalkSum = 0.0f;
    wheelCrosstalkGain = masterGain * crosstalk;

    renderWheels();

    // Hum: a new random wander target once per pass of the table.
    if (++humPosition >= humLength)
    {
        humPosition = 0;
        randomHold = ((float) randomInt() / 32768.0f - 0.5f) * 0.9f;
    }
    const float hum = humSamples[(std::size_t) humPosition];

    const float e = renderClickNoise();

    percussionInput = 0.0f;
    upperBurst = 0.0f;
    lowerBurst = 0.0f;
    pedalSum = 0.0f;
    renderBursts (e);

    // With every key at rest and known to be, the keys add nothing: their render would
    // only add +0 to the percussion input and the crosstalk sum (turning a -0 into +0)
    // and clear the buses, which go unread while no key travels. The held-key weights it
    // might bring up to date are checked again once a key moves.
    if (keyStatesChanged || movingKeys != 0 || (upperHeldKeys | lowerHeldKeys) != 0)
    {
        renderKeys();
    }
    else
    {
        keysInTravel = false;
        steadyUpperMix = 0.0f;
        steadyLowerMix = 0.0f;
        percussionInput += 0.0f;
        keyCrosstalkSum += 0.0f;
    }

    crosstalkBus += keyCrosstalkSum * keyCrosstalkGain;

    // No pedal sounding nor held: nothing to add (their weights are checked when one is).
    if (pedalLevelSum > 0.0f && (soundingPedals | heldPedals) != 0)
        renderPedals();

    float upperMix = upperBurst + steadyUpperMix;
    float lowerMix = lowerBurst + steadyLowerMix;
    if (keysInTravel)
    {
        for (int d = 0; d < numDrawbars; ++d)
        {
            upperMix += upper.bus[(std::size_t) d] * upper.gain[(std::size_t) d];
            lowerMix += lower.bus[(std::size_t) d] * lower.gain[(std::size_t) d];
        }
    }
    else
    {
        // The buses hold zeros: adding their products would only turn a -0 into +0.
        upperMix += 0.0f;
        lowerMix += 0.0f;
    }

    const float u = upperMix * percussionVoice.getUpperLevel() * upper.comp;
    const float percussion = renderPercussion();
    const float l = lowerMix * lower.comp + pedalSum;

    float scannerInput = 0.0f, direct = 0.0f;
    routeVibrato (u, l, scannerInput, direct);

    swellGain = masterGain * swell * 0.00999999f + (swellGain + 1.0e-6f) * 0.99f;

    const float m = modulationFilter.stepWithoutOffset (randomHold);
    const float x = scanVibrato (scannerInput) + direct + percussion
                  + (s6 + hum) * leakage;

    const float y = outputDelay.step (x, m);
    const auto [a, b] = outputFilters.lowpassWithoutOffset (y);

    // The swell acts above the lowest band; a little of the top passes regardless.
    return a + (y - a) * swellGain + (y - b) * 0.07f;
}

namespace
{
    // Four wheels side by side. Element-wise arithmetic on these is the same IEEE
    // arithmetic as on single floats, so each lane gives exactly the per-wheel result.
    using Float4 = float __attribute__ ((vector_size (16)));

    template <typename Vector, typename T>
    Vector load4 (const T* p) noexcept
    {
        Vector v;
        std::memcpy (&v, p, sizeof (v));
        return v;
    }

    template <typename Vector, typename T>
    void store4 (T* p, Vector v) noexcept
    {
        std::memcpy (p, &v, sizeof (v));
    }

    Float4 splat (float x) noexcept { return Float4 { x, x, x, x }; }

    // Eight lanes, for the paths taken only where the processor has them: built for that
    // target, so that no eight-lane value crosses a call made for a processor without.
    using Float8 = float __attribute__ ((vector_size (32)));

    [[gnu::always_inline]] __attribute__ ((target ("avx"))) inline Float8 load8 (const float* p) noexcept
    {
        Float8 v;
        std::memcpy (&v, p, sizeof (v));
        return v;
    }

    [[gnu::always_inline]] __attribute__ ((target ("avx"))) inline void store8 (float* p, Float8 v) noexcept
    {
        std::memcpy (p, &v, sizeof (v));
    }

    /** One step of the staged runs: the next sample of every wheel, side by side. */
    using StagedStep = const float*;

    /** The next samples of wheels w..w+3, all at the same step into their runs. */
    [[gnu::always_inline]] inline Float4 readWheelGroup (StagedStep staged, int w) noexcept
    {
        return load4<Float4> (staged + w);
    }

    using WheelOutputs = std::array<float, WheelTableSet::numSlots>;

    /** The outputs of four wheels known at compile time. The wiring makes most such
        columns either four neighbouring wheels (one load) or one wheel for all four. */
    template <ToneWheelTables::WheelColumn c>
    constexpr bool silentColumn() noexcept
    {
        return c[0] == 0 && c[1] == 0 && c[2] == 0 && c[3] == 0;
    }

    /** For a column that is four neighbouring wheels but for some silent lanes (wheel
        0), the first of those neighbours; -1 for any other column. */
    template <ToneWheelTables::WheelColumn c>
    constexpr int neighboursBesideSilence() noexcept
    {
        int first = -1;
        for (int lane = 0; lane < 4; ++lane)
        {
            const int wheel = c[(std::size_t) lane];
            if (wheel == 0)
                continue;
            if (first < 0)
                first = wheel - lane;
            else if (wheel - lane != first)
                return -1;
        }
        return first >= 0 && first + 3 < WheelTableSet::numSlots ? first : -1;
    }

    template <ToneWheelTables::WheelColumn c>
    Float4 readColumn (const WheelOutputs& out) noexcept
    {
        using Int4 = int __attribute__ ((vector_size (16)));
        if constexpr (c[1] == c[0] + 1 && c[2] == c[0] + 2 && c[3] == c[0] + 3)
            return load4<Float4> (&out[(std::size_t) c[0]]);
        else if constexpr (c[1] == c[0] && c[2] == c[0] && c[3] == c[0])
            return splat (out[(std::size_t) c[0]]);
        else if constexpr (neighboursBesideSilence<c>() >= 0)
        {
            // One load, the silent lanes cleared to the silent wheel's +0.
            const Int4 keep { c[0] != 0 ? -1 : 0, c[1] != 0 ? -1 : 0, c[2] != 0 ? -1 : 0, c[3] != 0 ? -1 : 0 };
            return (Float4) ((Int4) load4<Float4> (&out[(std::size_t) neighboursBesideSilence<c>()]) & keep);
        }
        else
            return Float4 { out[(std::size_t) c[0]], out[(std::size_t) c[1]],
                            out[(std::size_t) c[2]], out[(std::size_t) c[3]] };
    }

    template <std::size_t G, std::size_t I>
    Float4 partnerColumn (const WheelOutputs& out) noexcept
    {
        return readColumn<ToneWheelTables::crosstalkGroups[G][I]> (out);
    }

    /** Whether column I of group G reads a wheel computed earlier in this sample (a
        partner below the group, above the uncoupled wheels 1..12). */
    template <std::size_t G, std::size_t I>
    constexpr bool readsThisSample() noexcept
    {
        for (const int p : ToneWheelTables::crosstalkGroups[G][I])
            if (p >= 13 && p < 13 + 4 * (int) G)
                return true;
        return false;
    }

    template <std::size_t G, bool thisSample, std::size_t... I>
    [[gnu::always_inline]] inline void addColumns (Float4& sum, const WheelOutputs& out, std::index_sequence<I...>) noexcept
    {
        // A column of the silent wheel alone adds +0: nothing to add.
        ((readsThisSample<G, I>() == thisSample && ! silentColumn<ToneWheelTables::crosstalkGroups[G][I]>()
              ? (void) (sum += partnerColumn<G, I> (out)) : (void) 0), ...);
    }

    /** The crosstalk partners of group G and the bus, summed per wheel. Partners computed
        earlier in this sample come last: each wheel waits on those, and a wheel it waits
        on waits on others in turn, so the fewer additions follow their arrival, the
        sooner the sample is done. */
    template <std::size_t G>
    Float4 sumPartners (const WheelOutputs& out, float bus) noexcept
    {
        Float4 sum {};
        addColumns<G, false> (sum, out, std::make_index_sequence<8> {});
        sum += splat (bus);
        addColumns<G, true> (sum, out, std::make_index_sequence<8> {});
        return sum;
    }

    /** The running sums of one sample of the wheels. */
    struct WheelSums
    {
        float leakage = 0.0f;
        float high = 0.0f;
        float bus = 0.0f;  // crosstalk bus of the last sample
        float gain = 0.0f; // crosstalk gain
        // Not cleared here: the eight-lane path sets them whole before it adds to them,
        // the four-lane path clears them first.
        std::array<Float4, 4> leak4;
        std::array<Float4, 2> high4;
    };

    /** Wheels 13 + 4 G .. 16 + 4 G. */
    template <std::size_t G>
    void renderWheelGroup (StagedStep staged, WheelOutputs& out, WheelSums& sums) noexcept
    {
        constexpr int w = 13 + 4 * (int) G;
        const Float4 result = readWheelGroup (staged, w)
                            + splat (sums.gain) * sumPartners<G> (out, sums.bus);
        store4 (&out[(std::size_t) w], result);

        // The products lane by lane are those of the per-wheel path. The sums are kept
        // in lanes and in several partial sums: added one by one in wheel order, each
        // addition would wait for the one before, and that chain set the pace of the
        // whole sample.
        constexpr auto g = ToneWheelTables::leakageGainGroups[G];
        const Float4 leakage = readColumn<ToneWheelTables::leakageSourceGroups[G]> (out) * Float4 { g[0], g[1], g[2], g[3] };
        sums.leak4[G % 4] += leakage;
        if constexpr (w >= 61)
            sums.high4[G % 2] += result;
    }

    /** Wheel w (13..91) on its own: its table sample plus the crosstalk gain times its
        partners (summed as a tree, as the groups do) and the bus. */
    [[gnu::always_inline]] inline float wheelWithCrosstalk (const WheelOutputs& out, int w, float table, float gain, float bus) noexcept
    {
        // The rows as compiled, so that a wheel known when compiled reads its partners
        // at fixed places.
        const auto& p = ToneWheelTables::crosstalkPartnerRows[(std::size_t) (w - 13)];
        auto at = [&out, &p] (std::size_t i) { return out[(std::size_t) p[i]]; };
        const float partners = ((at (0) + at (1)) + (at (2) + at (3))) + ((at (4) + at (5)) + (at (6) + at (7))) + bus;
        return table + gain * partners;
    }

    /** The leakage wheel w (13..91) carries. */
    [[gnu::always_inline]] inline float leakageCarriedBy (const WheelOutputs& out, int w) noexcept
    {
        const auto row = (std::size_t) (w - 13);
        return out[(std::size_t) ToneWheelTables::leakageSourceRows[row]] * ToneWheelTables::leakageGainRows[row];
    }

    template <std::size_t... G>
    void renderWheelGroups (StagedStep staged, WheelOutputs& out, WheelSums& sums, std::index_sequence<G...>) noexcept
    {
        (renderWheelGroup<G> (staged, out, sums), ...);
    }

    //==============================================================================
    // Two groups side by side in eight lanes, where the processor has them. No wheel of
    // a group reads a wheel of the group below it in the same pair, so both can be
    // rendered at once; every lane still adds its partners in its own group's order.

    /** Column I of group G when it is added in this phase (partners of this sample or
        not), else nothing: a lane that has no partner here adds +0, which changes no
        sum (a sum that starts at +0 never becomes -0). */
    template <std::size_t G, std::size_t I, bool late>
    constexpr bool addsInPhase() noexcept
    {
        return G < (std::size_t) ToneWheelTables::numCrosstalkGroups
            && readsThisSample<G, I>() == late && ! silentColumn<ToneWheelTables::crosstalkGroups[G][I]>();
    }

    /** Eight wheels known at compile time: one load where they are neighbours, one
        broadcast where they are one wheel, else two halves of four. */
    template <ToneWheelTables::WheelColumn lo, ToneWheelTables::WheelColumn hi>
    [[gnu::always_inline]] __attribute__ ((target ("avx"))) inline void readColumn8 (const WheelOutputs& out, Float8& column) noexcept
    {
        constexpr bool run = lo[1] == lo[0] + 1 && lo[2] == lo[0] + 2 && lo[3] == lo[0] + 3 && hi[0] == lo[0] + 4
                          && hi[1] == lo[0] + 5 && hi[2] == lo[0] + 6 && hi[3] == lo[0] + 7 && lo[0] > 0 && lo[0] + 7 < WheelTableSet::numSlots;
        constexpr bool one = lo[1] == lo[0] && lo[2] == lo[0] && lo[3] == lo[0] && hi[0] == lo[0] && hi[1] == lo[0]
                          && hi[2] == lo[0] && hi[3] == lo[0];
        if constexpr (run)
            column = load8 (&out[(std::size_t) lo[0]]);
        else if constexpr (one)
        {
            const float x = out[(std::size_t) lo[0]];
            column = Float8 { x, x, x, x, x, x, x, x };
        }
        else
        {
            // Joined by one insert: a concatenation would first clear the upper half.
            const Float4 a = readColumn<lo> (out), b = readColumn<hi> (out);
            const __m256 joined = _mm256_insertf128_ps (_mm256_castps128_ps256 ((__m128) a), (__m128) b, 1);
            std::memcpy (&column, &joined, sizeof (column));
        }
    }

    //==============================================================================
    // The wheels a sample has computed so far, kept in registers: a partner computed
    // earlier in the sample is taken from there rather than from wheelOut. Read back from
    // memory, a column that spans the stores of two pairs cannot be forwarded from them
    // and waits until both are written, and those waits lie on the path every sample
    // must wait for. The values are the same: only where they are read from differs.

    /** The outputs of pairs 0..8 of this sample: pair p holds wheels 13 + 8 p .. 20 + 8 p. */
    using PairOutputs = std::array<Float8, 9>;
    using Int8 = int __attribute__ ((vector_size (32)));

    /** How a column of wheels is taken from two pair outputs by one shuffle: the pairs,
        each lane's index into the two, and the lanes of the silent wheel (+0). */
    struct PairShuffle
    {
        bool possible = false;
        int a = 0, b = 0;
        std::array<int, 8> index {};
        std::array<int, 8> keep {};
        bool masked = false;
    };

    /** The shuffle for a column of N wheels when every wheel in it is silent or was
        computed by pairs 0 .. pairsDone - 1, and they come from at most two pairs. */
    template <std::size_t N>
    constexpr PairShuffle pairShuffle (const std::array<int, N>& wheels, int pairsDone) noexcept
    {
        PairShuffle s;
        int first = -1, second = -1;
        for (const int w : wheels)
        {
            if (w == 0)
                continue;
            if (w < 13 || w >= 13 + 8 * pairsDone)
                return s;
            const int pair = (w - 13) / 8;
            if (first < 0 || pair == first)
                first = pair;
            else if (second < 0 || pair == second)
                second = pair;
            else
                return s;
        }
        if (first < 0)
            return s;

        s.a = first;
        s.b = second < 0 ? first : second;
        for (std::size_t lane = 0; lane < N; ++lane)
        {
            const int w = wheels[lane];
            if (w == 0)
            {
                s.masked = true;
                continue;
            }
            s.index[lane] = (w - 13) % 8 + ((w - 13) / 8 == s.a ? 0 : 8);
            s.keep[lane] = -1;
        }
        s.possible = true;
        return s;
    }

    constexpr std::array<int, 8> joined (ToneWheelTables::WheelColumn lo, ToneWheelTables::WheelColumn hi) noexcept
    {
        return { lo[0], lo[1], lo[2], lo[3], hi[0], hi[1], hi[2], hi[3] };
    }

    template <std::array<int, 8> wheels, int pairsDone>
    [[gnu::always_inline]] __attribute__ ((target ("avx"))) inline Float8 columnFromPairs (const PairOutputs& done) noexcept
    {
        constexpr PairShuffle s = pairShuffle (wheels, pairsDone);
        static_assert (s.possible);
        Float8 column = __builtin_shufflevector (done[(std::size_t) s.a], done[(std::size_t) s.b],
                                                 s.index[0], s.index[1], s.index[2], s.index[3],
                                                 s.index[4], s.index[5], s.index[6], s.index[7]);
        if constexpr (s.masked)
            column = (Float8) ((Int8) column & Int8 { s.keep[0], s.keep[1], s.keep[2], s.keep[3],
                                                      s.keep[4], s.keep[5], s.keep[6], s.keep[7] });
        return column;
    }

    template <ToneWheelTables::WheelColumn column, int pairsDone>
    [[gnu::always_inline]] __attribute__ ((target ("avx"))) inline Float4 column4FromPairs (const PairOutputs& done) noexcept
    {
        using Int4 = int __attribute__ ((vector_size (16)));
        constexpr PairShuffle s = pairShuffle (column, pairsDone);
        static_assert (s.possible);
        Float4 result = __builtin_shufflevector (done[(std::size_t) s.a], done[(std::size_t) s.b],
                                                 s.index[0], s.index[1], s.index[2], s.index[3]);
        if constexpr (s.masked)
            result = (Float4) ((Int4) result & Int4 { s.keep[0], s.keep[1], s.keep[2], s.keep[3] });
        return result;
    }

    /** A column of four wheels from the pairs when it can be, else from wheelOut. */
    template <ToneWheelTables::WheelColumn column>
    [[gnu::always_inline]] __attribute__ ((target ("avx"))) inline Float4 readColumnWide (const WheelOutputs& out, const PairOutputs& done) noexcept
    {
        if constexpr (pairShuffle (column, 9).possible)
            return column4FromPairs<column, 9> (done);
        else
            return readColumn<column> (out);
    }

    template <std::size_t G, std::size_t I, bool late>
    [[gnu::always_inline]] __attribute__ ((target ("avx"))) inline void addColumnPair (Float8& sum, const WheelOutputs& out, const PairOutputs& done) noexcept
    {
        constexpr bool a = addsInPhase<G, I, late>(), b = addsInPhase<G + 1, I, late>();
        constexpr ToneWheelTables::WheelColumn none {};
        if constexpr (a || b)
        {
            constexpr auto lo = a ? ToneWheelTables::crosstalkGroups[G][I] : none;
            constexpr auto hi = b ? ToneWheelTables::crosstalkGroups[G + 1][I] : none;
            // Partners of the last sample are long written: those are read from memory.
            if constexpr (late && pairShuffle (joined (lo, hi), (int) G / 2).possible)
            {
                sum += columnFromPairs<joined (lo, hi), (int) G / 2> (done);
            }
            else
            {
                Float8 column;
                readColumn8<lo, hi> (out, column);
                sum += column;
            }
        }
    }

    template <std::size_t G, bool late, std::size_t... I>
    [[gnu::always_inline]] __attribute__ ((target ("avx"))) inline void addColumnPairs (Float8& sum, const WheelOutputs& out, const PairOutputs& done, std::index_sequence<I...>) noexcept
    {
        (addColumnPair<G, I, late> (sum, out, done), ...);
    }

    struct WheelSums8
    {
        Float8 leakLow {}, leakHigh {}; // groups 0, 1 mod 4 and 2, 3 mod 4
        Float8 high {};
    };

    /** Wheels 13 + 4 G .. 20 + 4 G (G even): groups G and G + 1 at once. */
    template <std::size_t G>
    [[gnu::always_inline]] __attribute__ ((target ("avx"))) inline void renderWheelPair (StagedStep staged, WheelOutputs& out, const WheelSums& sums, WheelSums8& sums8, PairOutputs& done) noexcept
    {
        static_assert (G % 2 == 0);
        constexpr int w = 13 + 4 * (int) G;
        Float8 partners {};
        addColumnPairs<G, false> (partners, out, done, std::make_index_sequence<8> {});
        const float bus = sums.bus;
        partners += Float8 { bus, bus, bus, bus, bus, bus, bus, bus };
        addColumnPairs<G, true> (partners, out, done, std::make_index_sequence<8> {});

        const float gain = sums.gain;
        const Float8 result = load8 (staged + w) + Float8 { gain, gain, gain, gain, gain, gain, gain, gain } * partners;
        store8 (&out[(std::size_t) w], result);
        done[G / 2] = result;

        constexpr auto ga = ToneWheelTables::leakageGainGroups[G], gb = ToneWheelTables::leakageGainGroups[G + 1];
        constexpr auto leakageSources = joined (ToneWheelTables::leakageSourceGroups[G], ToneWheelTables::leakageSourceGroups[G + 1]);
        Float8 sources;
        if constexpr (pairShuffle (leakageSources, (int) G / 2 + 1).possible)
            sources = columnFromPairs<leakageSources, (int) G / 2 + 1> (done);
        else
            readColumn8<ToneWheelTables::leakageSourceGroups[G], ToneWheelTables::leakageSourceGroups[G + 1]> (out, sources);
        const Float8 leakage = sources * Float8 { ga[0], ga[1], ga[2], ga[3], gb[0], gb[1], gb[2], gb[3] };
        if constexpr (G % 4 == 0)
            sums8.leakLow += leakage;
        else
            sums8.leakHigh += leakage;
        static_assert (13 + 4 * 12 == 61);
        if constexpr (G >= 12)
            sums8.high += result;
    }

    template <std::size_t... P>
    [[gnu::always_inline]] __attribute__ ((target ("avx"))) inline void renderWheelPairs (StagedStep staged, WheelOutputs& out, const WheelSums& sums, WheelSums8& sums8, PairOutputs& done, std::index_sequence<P...>) noexcept
    {
        (renderWheelPair<2 * P> (staged, out, sums, sums8, done), ...);
    }

    template <bool late, std::size_t... I>
    [[gnu::always_inline]] __attribute__ ((target ("avx"))) inline void addLastGroupColumns (Float4& sum, const WheelOutputs& out, const PairOutputs& done, std::index_sequence<I...>) noexcept
    {
        constexpr std::size_t G = 18;
        ((readsThisSample<G, I>() == late && ! silentColumn<ToneWheelTables::crosstalkGroups[G][I]>()
              ? (void) (sum += late ? readColumnWide<ToneWheelTables::crosstalkGroups[G][I]> (out, done)
                                    : partnerColumn<G, I> (out))
              : (void) 0), ...);
    }

    /** Group 18 (wheels 85..88) as renderWheelGroup does it, its partners of this sample
        and its leakage taken from the pairs. */
    [[gnu::always_inline]] __attribute__ ((target ("avx"))) inline Float4 renderLastGroupWide (StagedStep staged, WheelOutputs& out, WheelSums& sums, const PairOutputs& done) noexcept
    {
        constexpr std::size_t G = 18;
        constexpr int w = 13 + 4 * (int) G;
        Float4 partners {};
        addLastGroupColumns<false> (partners, out, done, std::make_index_sequence<8> {});
        partners += splat (sums.bus);
        addLastGroupColumns<true> (partners, out, done, std::make_index_sequence<8> {});
        const Float4 result = readWheelGroup (staged, w) + splat (sums.gain) * partners;
        store4 (&out[(std::size_t) w], result);

        constexpr auto g = ToneWheelTables::leakageGainGroups[G];
        const Float4 leakage = readColumnWide<ToneWheelTables::leakageSourceGroups[G]> (out, done) * Float4 { g[0], g[1], g[2], g[3] };
        sums.leak4[G % 4] += leakage;
        static_assert (w >= 61);
        sums.high4[G % 2] += result;
        return result;
    }
}

namespace
{
    /** Partner column I of wheels 89..91 in lanes 1..3; lane 0 (for wheel 88, which the
        groups rendered) only fills the vector: one load where the three are neighbours. */
    constexpr ToneWheelTables::WheelColumn inLanesOneToThree (int a, int b, int c) noexcept
    {
        if (a >= 1 && b == a + 1 && c == a + 2)
            return { a - 1, a, b, c };
        return { a, a, b, c };
    }

    template <std::size_t I>
    constexpr ToneWheelTables::WheelColumn lastWheelsColumn() noexcept
    {
        const auto& rows = ToneWheelTables::crosstalkPartnerRows;
        return inLanesOneToThree (rows[76][I], rows[77][I], rows[78][I]);
    }

    template <std::size_t I>
    [[gnu::always_inline]] inline Float4 lastWheelsPartners (const WheelOutputs& out) noexcept
    {
        return readColumn<lastWheelsColumn<I>()> (out);
    }

    /** Wheels 89..91 in lanes 1..3, each lane summing its partners in the tree of
        wheelWithCrosstalk (none of the three reads another of them); stored into out,
        and returned for the sums. */
    [[gnu::always_inline]] inline Float4 renderLastWheels (StagedStep staged, WheelOutputs& out, float gain, float bus) noexcept
    {
        static_assert (ToneWheelTables::crosstalkPartnerRows.size() == 79);
        const Float4 partners = ((lastWheelsPartners<0> (out) + lastWheelsPartners<1> (out))
                                    + (lastWheelsPartners<2> (out) + lastWheelsPartners<3> (out)))
                              + ((lastWheelsPartners<4> (out) + lastWheelsPartners<5> (out))
                                    + (lastWheelsPartners<6> (out) + lastWheelsPartners<7> (out)))
                              + splat (bus);
        const Float4 result = load4<Float4> (staged + 88) + splat (gain) * partners;
        // Wheel 88 keeps the value its group gave it.
        store4 (&out[88], __builtin_shufflevector (load4<Float4> (&out[88]), result, 0, 5, 6, 7));
        return result;
    }

    /** The leakage wheels 89..91 carry, in lanes 1..3. */
    [[gnu::always_inline]] inline Float4 leakageOfLastWheels (const WheelOutputs& out) noexcept
    {
        constexpr auto& source = ToneWheelTables::leakageSourceRows;
        constexpr auto& gain = ToneWheelTables::leakageGainRows;
        constexpr auto column = inLanesOneToThree (source[76], source[77], source[78]);
        return readColumn<column> (out) * Float4 { 0.0f, gain[76], gain[77], gain[78] };
    }

    template <std::size_t I>
    [[gnu::always_inline]] __attribute__ ((target ("avx"))) inline Float4 lastWheelsPartnersWide (const WheelOutputs& out, const PairOutputs& done) noexcept
    {
        return readColumnWide<lastWheelsColumn<I>()> (out, done);
    }

    /** Groups 0..17 in pairs, then group 18 on its own and wheels 89..91 as
        renderLastWheels does them; the partial sums land in the lanes the four-lane path
        keeps them in, in the same order. Gives wheels 89..91 and their leakage in lanes
        1..3, as renderLastWheels and leakageOfLastWheels do. */
    __attribute__ ((target ("avx"))) void renderWheelGroupsWide (StagedStep staged, WheelOutputs& out, WheelSums& sums,
                                                                 Float4& last, Float4& lastLeakage) noexcept
    {
        static_assert (ToneWheelTables::numCrosstalkGroups == 19);
        WheelSums8 sums8;
        PairOutputs done;
        renderWheelPairs (staged, out, sums, sums8, done, std::make_index_sequence<9> {});
        sums.leak4[0] = __builtin_shufflevector (sums8.leakLow, sums8.leakLow, 0, 1, 2, 3);
        sums.leak4[1] = __builtin_shufflevector (sums8.leakLow, sums8.leakLow, 4, 5, 6, 7);
        sums.leak4[2] = __builtin_shufflevector (sums8.leakHigh, sums8.leakHigh, 0, 1, 2, 3);
        sums.leak4[3] = __builtin_shufflevector (sums8.leakHigh, sums8.leakHigh, 4, 5, 6, 7);
        sums.high4[0] = __builtin_shufflevector (sums8.high, sums8.high, 0, 1, 2, 3);
        sums.high4[1] = __builtin_shufflevector (sums8.high, sums8.high, 4, 5, 6, 7);
        const Float4 group18 = renderLastGroupWide (staged, out, sums, done);

        // Wheels 89..91: none of their partners lies above wheel 84.
        const Float4 partners = ((lastWheelsPartnersWide<0> (out, done) + lastWheelsPartnersWide<1> (out, done))
                                    + (lastWheelsPartnersWide<2> (out, done) + lastWheelsPartnersWide<3> (out, done)))
                              + ((lastWheelsPartnersWide<4> (out, done) + lastWheelsPartnersWide<5> (out, done))
                                    + (lastWheelsPartnersWide<6> (out, done) + lastWheelsPartnersWide<7> (out, done)))
                              + splat (sums.bus);
        last = load4<Float4> (staged + 88) + splat (sums.gain) * partners;
        // Wheel 88 keeps the value its group gave it.
        store4 (&out[88], __builtin_shufflevector (group18, last, 3, 5, 6, 7));

        constexpr auto& source = ToneWheelTables::leakageSourceRows;
        constexpr auto& gain = ToneWheelTables::leakageGainRows;
        constexpr auto column = inLanesOneToThree (source[76], source[77], source[78]);
        lastLeakage = readColumnWide<column> (out, done) * Float4 { 0.0f, gain[76], gain[77], gain[78] };
    }
}

int OrganEngine::nextWheelStep() noexcept
{
    if (wheelStep == WheelTableSet::runOn)
        restartWheelRuns();
    return wheelStep++;
}

void OrganEngine::restartWheelRuns() noexcept
{
    // Every wheel's run starts after the sample it last gave. Tables carry runOn samples
    // past their end (their start again), so a run never needs to turn back.
    const auto& set = exchange.live();
    for (std::size_t w = 1; w <= (std::size_t) ToneWheelTables::numWheels; ++w)
    {
        int pos = wheelPosition[w] + wheelStep;
        while (pos >= set.wheelLength[w])
            pos -= set.wheelLength[w];
        wheelPosition[w] = pos;
        wheelRun[w] = set.wheelTable[w].data() + pos + 1;
    }
    wheelStep = 0;
}

namespace
{
    /** Eight wheels by eight steps at a time, turned as the four-lane staging turns four
        by four: eight loads along the runs, eight stores across the steps. */
    __attribute__ ((target ("avx"))) void stageEightWheelsWide (const float* const* run, float* stage, std::size_t row) noexcept
    {
        for (std::size_t s = 0; s < (std::size_t) WheelTableSet::runOn; s += 8)
        {
            const __m256 r0 = _mm256_loadu_ps (run[0] + s), r1 = _mm256_loadu_ps (run[1] + s);
            const __m256 r2 = _mm256_loadu_ps (run[2] + s), r3 = _mm256_loadu_ps (run[3] + s);
            const __m256 r4 = _mm256_loadu_ps (run[4] + s), r5 = _mm256_loadu_ps (run[5] + s);
            const __m256 r6 = _mm256_loadu_ps (run[6] + s), r7 = _mm256_loadu_ps (run[7] + s);

            // Pairs of wheels interleaved, then fours: each half holds steps i and i + 4.
            const __m256 t0 = _mm256_unpacklo_ps (r0, r1), t1 = _mm256_unpackhi_ps (r0, r1);
            const __m256 t2 = _mm256_unpacklo_ps (r2, r3), t3 = _mm256_unpackhi_ps (r2, r3);
            const __m256 t4 = _mm256_unpacklo_ps (r4, r5), t5 = _mm256_unpackhi_ps (r4, r5);
            const __m256 t6 = _mm256_unpacklo_ps (r6, r7), t7 = _mm256_unpackhi_ps (r6, r7);
            const __m256 u0 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0));
            const __m256 u1 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
            const __m256 u2 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0));
            const __m256 u3 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
            const __m256 u4 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (1, 0, 1, 0));
            const __m256 u5 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (3, 2, 3, 2));
            const __m256 u6 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (1, 0, 1, 0));
            const __m256 u7 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (3, 2, 3, 2));

            float* const out = stage + s * row;
            _mm256_storeu_ps (out, _mm256_permute2f128_ps (u0, u4, 0x20));
            _mm256_storeu_ps (out + row, _mm256_permute2f128_ps (u1, u5, 0x20));
            _mm256_storeu_ps (out + 2 * row, _mm256_permute2f128_ps (u2, u6, 0x20));
            _mm256_storeu_ps (out + 3 * row, _mm256_permute2f128_ps (u3, u7, 0x20));
            _mm256_storeu_ps (out + 4 * row, _mm256_permute2f128_ps (u0, u4, 0x31));
            _mm256_storeu_ps (out + 5 * row, _mm256_permute2f128_ps (u1, u5, 0x31));
            _mm256_storeu_ps (out + 6 * row, _mm256_permute2f128_ps (u2, u6, 0x31));
            _mm256_storeu_ps (out + 7 * row, _mm256_permute2f128_ps (u3, u7, 0x31));
        }
    }
}

ZW6_WIDE_CLONES void OrganEngine::stageWheelRuns() noexcept
{
    // Four wheels by four steps at a time: four loads along the runs, turned, four stores
    // across the steps (eight by eight where the processor has eight lanes). Only copies:
    // every sample stays the same to the bit.
    static_assert (WheelTableSet::runOn % 8 == 0 && numWheelSlots % 4 == 0);
    static constexpr std::array<float, (std::size_t) WheelTableSet::runOn> silentRun {};
    constexpr auto row = (std::size_t) numWheelSlots;

    std::size_t w = 0;
    if (wideLanes)
    {
        for (; w + 8 <= row; w += 8)
        {
            const float* run[8];
            for (std::size_t lane = 0; lane < 8; ++lane)
                run[lane] = w + lane == 0 ? silentRun.data() : wheelRun[w + lane];
            stageEightWheelsWide (run, wheelStage.data() + w, row);
        }
    }

    for (; w < row; w += 4)
    {
        const float* run[4];
        for (std::size_t lane = 0; lane < 4; ++lane)
            run[lane] = w + lane == 0 ? silentRun.data() : wheelRun[w + lane];

        for (std::size_t s = 0; s < (std::size_t) WheelTableSet::runOn; s += 4)
        {
            float* const out = wheelStage.data() + s * row + w;
           #if defined (__SSE2__)
            __m128 a = _mm_loadu_ps (run[0] + s), b = _mm_loadu_ps (run[1] + s);
            __m128 c = _mm_loadu_ps (run[2] + s), d = _mm_loadu_ps (run[3] + s);
            _MM_TRANSPOSE4_PS (a, b, c, d);
            _mm_storeu_ps (out, a);
            _mm_storeu_ps (out + row, b);
            _mm_storeu_ps (out + 2 * row, c);
            _mm_storeu_ps (out + 3 * row, d);
           #else
            for (std::size_t i = 0; i < 4; ++i)
                for (std::size_t lane = 0; lane < 4; ++lane)
                    out[i * row + lane] = run[lane][s + i];
           #endif
        }
    }

    // The same additions as wheel by wheel, from +0 in wheel order, each step in its own
    // lane: the same sum to the bit.
    static_assert (WheelTableSet::runOn % 4 == 0);
    for (std::size_t s = 0; s < (std::size_t) WheelTableSet::runOn; s += 4)
    {
        Float4 sum {};
        #pragma GCC unroll 12
        for (std::size_t wheel = 1; wheel <= 12; ++wheel)
            sum += load4<Float4> (wheelRun[wheel] + s);
        store4 (lowWheelSum.data() + s, sum);
    }
    wheelStageFresh = true;
}

ZW6_WIDE_CLONES void OrganEngine::renderWheels() noexcept
{
    if (referenceRender)
    {
        wheelStageFresh = false;
        renderWheelsOneByOne();
        return;
    }

    // The runs change only where a stretch starts (step 0): staged then, or on the first
    // sample after the plain path ran.
    const int step = nextWheelStep();
    if (step == 0 || ! wheelStageFresh)
        stageWheelRuns();
    const float* const staged = wheelStage.data() + (std::size_t) step * (std::size_t) numWheelSlots;

    // Wheels 1..12 have no partners: copied whole, their sum in wheel order staged.
    float leakageSum = lowWheelSum[(std::size_t) step];
    float highSum = 0.0f;

    // Locals, so that the stores into wheelOut need not reload them.
    const float bus = crosstalkBus;
    const float gain = wheelCrosstalkGain;

    for (std::size_t w = 1; w <= 12; w += 4)
        store4 (&wheelOut[w], load4<Float4> (staged + w));

    // Partners below a wheel already carry this sample's value, those above the last
    // one's. Partners are never within four wheels of each other, so wheels 13..88 go in
    // groups of four with one vector per partner column: the wheels of a group cannot see
    // each other, and every lane does the same additions in the same order as a single
    // wheel would. Only the leakage and high sums are added in another order than wheel
    // by wheel (renderWheelsOneByOne), which changes their rounding only.
    WheelSums sums;
    sums.leakage = leakageSum;
    sums.high = highSum;
    sums.bus = bus;
    sums.gain = gain;
    static_assert (13 + 4 * ToneWheelTables::numCrosstalkGroups == 89);
    Float4 last, lastLeakage;
    if (wideLanes)
    {
        renderWheelGroupsWide (staged, wheelOut, sums, last, lastLeakage);
    }
    else
    {
        sums.leak4 = {};
        sums.high4 = {};
        renderWheelGroups (staged, wheelOut, sums,
                           std::make_index_sequence<(std::size_t) ToneWheelTables::numCrosstalkGroups> {});
        last = renderLastWheels (staged, wheelOut, gain, bus);
        lastLeakage = leakageOfLastWheels (wheelOut);
    }
    const Float4 leak4 = (sums.leak4[0] + sums.leak4[1]) + (sums.leak4[2] + sums.leak4[3]);
    const Float4 high4 = sums.high4[0] + sums.high4[1];
    leakageSum = sums.leakage + ((leak4[0] + leak4[1]) + (leak4[2] + leak4[3]));
    highSum = sums.high + ((high4[0] + high4[1]) + (high4[2] + high4[3]));

    leakageSum += lastLeakage[1];
    highSum += last[1];
    leakageSum += lastLeakage[2];
    highSum += last[2];
    leakageSum += lastLeakage[3];
    highSum += last[3];

    s6 = wheelOut[11] + wheelOut[8] + wheelOut[15] + wheelOut[25] + wheelOut[59] + wheelOut[82];
    crosstalkBus = (s6 + highSum) * shapeA
                 + leakageSum * shapeB;
}

void OrganEngine::renderWheelsOneByOne() noexcept
{
    const int step = nextWheelStep();
    const float bus = crosstalkBus;
    const float gain = wheelCrosstalkGain;
    float leakageSum = 0.0f;
    float highSum = 0.0f;

    for (int w = 1; w <= 12; ++w)
    {
        wheelOut[(std::size_t) w] = wheelRun[(std::size_t) w][(std::size_t) step];
        leakageSum += wheelOut[(std::size_t) w];
    }

    for (int w = 13; w <= 91; ++w)
    {
        const float out = wheelWithCrosstalk (wheelOut, w, wheelRun[(std::size_t) w][(std::size_t) step], gain, bus);
        wheelOut[(std::size_t) w] = out;
        leakageSum += leakageCarriedBy (wheelOut, w);
        if (w >= 61)
            highSum += out;
    }

    s6 = wheelOut[11] + wheelOut[8] + wheelOut[15] + wheelOut[25] + wheelOut[59] + wheelOut[82];
    crosstalkBus = (s6 + highSum) * shapeA
                 + leakageSum * shapeB;
}

namespace
{
    /** Bit k set where key k is down and fully pressed. With many keys held, a per-key
        scan of the moving keys costs more than the wheels, so four keys are tested at
        once where the processor allows. */
    std::uint64_t fullyDownKeys (const std::array<std::uint8_t, ToneWheelTables::numKeys>& down,
                                 const std::array<float, ToneWheelTables::numKeys>& position) noexcept
    {
        std::uint64_t keys = 0;
        std::size_t k = 0;
       #if defined (__SSE2__)
        const __m128 one = _mm_set1_ps (1.0f);
        const __m128i zero = _mm_setzero_si128();
        for (; k + 4 <= down.size(); k += 4)
        {
            std::int32_t fourDown;
            std::memcpy (&fourDown, &down[k], sizeof (fourDown));
            const int downBits = ~_mm_movemask_epi8 (_mm_cmpeq_epi8 (_mm_cvtsi32_si128 (fourDown), zero)) & 0xf;
            const int pressedBits = _mm_movemask_ps (_mm_cmpge_ps (_mm_loadu_ps (&position[k]), one));
            keys |= (std::uint64_t) (unsigned) (downBits & pressedBits) << k;
        }
       #endif
        for (; k < down.size(); ++k)
            if (down[k] != 0 && position[k] >= 1.0f)
                keys |= std::uint64_t (1) << k;
        return keys;
    }

    /** Bit k set where key k is up and back at rest. */
    std::uint64_t restingKeys (const std::array<std::uint8_t, ToneWheelTables::numKeys>& down,
                               const std::array<float, ToneWheelTables::numKeys>& position) noexcept
    {
        std::uint64_t keys = 0;
        for (std::size_t k = 0; k < down.size(); ++k)
            if (down[k] == 0 && position[k] == 0.0f)
                keys |= std::uint64_t (1) << k;
        return keys;
    }
}

namespace
{
    struct WeightedSums { float upper, lower, percussion, crosstalk; };

    /** The held keys' four weighted sums in one pass over wheel groups [begin, end): each
        group of four wheels is read once and stands in both halves of an eight-lane
        vector, beside two sets' weights. Every lane does the multiplications and
        additions of the four-lane path in the same order (this target has no fused
        multiply-add, so none can be contracted), so each set's sum is the same to the
        bit. Where a set's own weights are zero its products add +0, which changes no
        sum: a lane sum that starts at +0 never becomes -0. */
    __attribute__ ((target ("avx"))) WeightedSums weightedSumsWide (const float* wheels, const float* quads, int begin, int end) noexcept
    {
        Float8 upperLower {}, percussionCrosstalk {};
        // Unrolled: the loop's own count and test cost nearly as much as a group's sums.
        #pragma GCC unroll 4
        for (auto g = (std::size_t) begin; g < (std::size_t) end; ++g)
        {
            Float8 both;
            const __m256 x = _mm256_broadcast_ps (reinterpret_cast<const __m128*> (wheels + 4 * g));
            std::memcpy (&both, &x, sizeof (both));
            upperLower += both * load8 (quads + 16 * g);
            percussionCrosstalk += both * load8 (quads + 16 * g + 8);
        }
        const Float8 s = upperLower, t = percussionCrosstalk;
        return { (s[0] + s[1]) + (s[2] + s[3]), (s[4] + s[5]) + (s[6] + s[7]),
                 (t[0] + t[1]) + (t[2] + t[3]), (t[4] + t[5]) + (t[6] + t[7]) };
    }
}

bool OrganEngine::processorRunsWideLanes() noexcept
{
   #if defined (__x86_64__) || defined (__i386__)
    static const bool avx = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx") != 0;
    }();
    return avx;
   #else
    return false;
   #endif
}

ZW6_WIDE_CLONES void OrganEngine::renderKeys() noexcept
{
    // Only keys in travel are visited, from the top key down. Those held fully down are
    // summed through the per-wheel weights, and those at rest add nothing, so neither
    // is visited; the sets are taken again only after a key changed state.
    if (keyStatesChanged)
    {
        keyStatesChanged = false;
        upperHeldKeys = referenceRender ? 0 : fullyDownKeys (upper.down, upper.keyPosition) & movingKeys;
        lowerHeldKeys = referenceRender ? 0 : fullyDownKeys (lower.down, lower.keyPosition) & movingKeys;
        upperRestingKeys = restingKeys (upper.down, upper.keyPosition);
        lowerRestingKeys = restingKeys (lower.down, lower.keyPosition);
    }
    const std::uint64_t upperHeld = upperHeldKeys;
    const std::uint64_t lowerHeld = lowerHeldKeys;

    const int h = percussionVoice.getHarmonicIndex();
    if (steadyWeightsStale || upperHeld != steadyUpperKeys || lowerHeld != steadyLowerKeys || h != steadyHarmonic)
        rebuildSteadyWeights (upperHeld, lowerHeld, h);

    KeySums sums;
    sums.percussion = percussionInput;
    sums.crosstalk = keyCrosstalkSum;

    const std::uint64_t settled = (upperHeld | upperRestingKeys) & (lowerHeld | lowerRestingKeys);
    keysInTravel = (movingKeys & ~settled) != 0;
    for (auto keys = movingKeys & ~settled; keys != 0;)
    {
        const int k = 63 - std::countl_zero (keys);
        const auto bit = std::uint64_t (1) << k;
        keys &= ~bit;

        if ((upperHeld & bit) == 0)
            renderUpperKey (k, sums);
        if ((lowerHeld & bit) == 0)
            renderLowerKey (k, sums);

        const auto key = (std::size_t) k;
        if (upper.down[key] == 0 && upper.keyPosition[key] == 0.0f
            && lower.down[key] == 0 && lower.keyPosition[key] == 0.0f)
            movingKeys &= ~bit;
    }

    // The held keys' contacts, summed per wheel in four lanes (so that the sums need not
    // wait on one another), joined at the end. Weights of zero would only add zeros to
    // +0, so only the span of a set that can hold others is visited (a set of zeros not
    // at all).
    static_assert (numWheelSlots % 4 == 0, "whole groups of four wheels");
    auto weighted = [this] (const std::array<float, numWheelSlots>& weight, WeightSpan span)
    {
        Float4 sum {};
        #pragma GCC unroll 4
        for (auto w = (std::size_t) span.begin; w < (std::size_t) span.end; w += 4)
            sum += load4<Float4> (&wheelOut[w]) * load4<Float4> (&weight[w]);
        return (sum[0] + sum[1]) + (sum[2] + sum[3]);
    };
    const auto& spans = steadyWeightsUsed;
    float u, l, p, c;
    if (steadySumsWide)
    {
        const auto wide = weightedSumsWide (wheelOut.data(), steadyWeightQuads.data()->weight.data(), steadyQuadBegin, steadyQuadEnd);
        u = wide.upper;
        l = wide.lower;
        p = percussionVoice.isOn() ? wide.percussion : 0.0f;
        c = wide.crosstalk;
    }
    else
    {
        u = spans.upper.used() ? weighted (steadyUpperWeight, spans.upper) : 0.0f;
        l = spans.lower.used() ? weighted (steadyLowerWeight, spans.lower) : 0.0f;
        // The percussion's input is only heard while the percussion is on.
        p = spans.percussion.used() && percussionVoice.isOn() ? weighted (steadyPercussionWeight, spans.percussion) : 0.0f;
        c = spans.crosstalk.used() ? weighted (steadyCrosstalkWeight, spans.crosstalk) : 0.0f;
    }

    upper.bus = sums.upperBus;
    lower.bus = sums.lowerBus;
    steadyUpperMix = u;
    steadyLowerMix = l;
    percussionInput = sums.percussion + p;
    keyCrosstalkSum = sums.crosstalk + c;
}

void OrganEngine::rebuildSteadyWeights (std::uint64_t upperKeys, std::uint64_t lowerKeys, int harmonic) noexcept
{
    steadyUpperWeight.fill (0.0f);
    steadyLowerWeight.fill (0.0f);
    steadyPercussionWeight.fill (0.0f);
    steadyCrosstalkWeight.fill (0.0f);
    const auto h = (std::size_t) harmonic;

    for (int k = numKeys - 1; k >= 0; --k)
    {
        const auto key = (std::size_t) k;
        const auto& map = keyMap[key];
        const auto& gain = contactGain[key];

        if ((upperKeys >> k) & 1u)
        {
            for (std::size_t d = 0; d < (std::size_t) numDrawbars; ++d)
                steadyUpperWeight[(std::size_t) map[d]] += gain[d] * upper.gain[d];
            steadyPercussionWeight[(std::size_t) map[h]] += gain[h];

            if (k <= 35)
                for (const auto& pair : ToneWheelTables::keyContactCrosstalk[key])
                    if (upper.down[(std::size_t) pair.partnerKey] != 0)
                        steadyCrosstalkWeight[(std::size_t) pair.wheel] += 1.0f;
        }

        if ((lowerKeys >> k) & 1u)
            for (std::size_t d = 0; d < (std::size_t) numDrawbars; ++d)
                steadyLowerWeight[(std::size_t) map[d]] += gain[d] * lower.gain[d];
    }

    steadyUpperKeys = upperKeys;
    steadyLowerKeys = lowerKeys;
    steadyHarmonic = harmonic;

    auto spanOf = [] (const std::array<float, numWheelSlots>& weight)
    {
        WeightSpan span;
        for (int w = 0; w < numWheelSlots; ++w)
        {
            if (weight[(std::size_t) w] == 0.0f)
                continue;
            if (! span.used())
                span.begin = w - w % 4;
            span.end = w - w % 4 + 4;
        }
        return span;
    };
    steadyWeightsUsed = { spanOf (steadyUpperWeight), spanOf (steadyLowerWeight),
                          spanOf (steadyPercussionWeight), spanOf (steadyCrosstalkWeight) };

    const std::array<const std::array<float, numWheelSlots>*, 4> sets {
        &steadyUpperWeight, &steadyLowerWeight, &steadyPercussionWeight, &steadyCrosstalkWeight
    };
    steadyQuadBegin = steadyQuadEnd = 0;
    for (std::size_t g = 0; g < steadyWeightQuads.size(); ++g)
    {
        bool any = false;
        for (std::size_t set = 0; set < sets.size(); ++set)
            for (std::size_t lane = 0; lane < 4; ++lane)
            {
                const float weight = (*sets[set])[4 * g + lane];
                steadyWeightQuads[g].weight[4 * set + lane] = weight;
                any = any || weight != 0.0f;
            }
        if (any)
        {
            if (steadyQuadEnd == 0)
                steadyQuadBegin = (int) g;
            steadyQuadEnd = (int) g + 1;
        }
    }

    // Instructions per group of four wheels, one set over its span or all four at once.
    const auto& spans = steadyWeightsUsed;
    const int narrowGroups = (spans.upper.end - spans.upper.begin + spans.lower.end - spans.lower.begin
                              + (percussionVoice.isOn() ? spans.percussion.end - spans.percussion.begin : 0)
                              + spans.crosstalk.end - spans.crosstalk.begin) / 4;
    steadySumsWide = wideLanes && 10 * (steadyQuadEnd - steadyQuadBegin) + 20 < 7 * narrowGroups;
    steadyWeightsStale = false;
}

void OrganEngine::renderUpperKey (int k, KeySums& sums) noexcept
{
    const auto key = (std::size_t) k;
    auto& pos = upper.keyPosition[key];

    if (upper.down[key] == 0 && pos <= 0.0f)
    {
        keyStatesChanged |= pos != 0.0f;   // now at rest
        pos = 0.0f;
        return;
    }

    const auto& map = keyMap[key];
    const auto& gain = contactGain[key];
    auto& level = upper.contactLevel[key];
    const auto& threshold = upper.contactThreshold[key];
    const auto h = (std::size_t) percussionVoice.getHarmonicIndex();
    float& perc = sums.percussion;

    if (upper.down[key] != 0)
    {
        if (pos >= 1.0f)
        {
            for (std::size_t d = 0; d < (std::size_t) numDrawbars; ++d)
                sums.upperBus[d] += wheelOut[(std::size_t) map[d]] * gain[d];

            if (k <= 35)
                for (const auto& pair : ToneWheelTables::keyContactCrosstalk[key])
                    if (upper.down[(std::size_t) pair.partnerKey] != 0)
                        sums.crosstalk += wheelOut[(std::size_t) pair.wheel];

            // The percussion input adds up the harmonic contacts of every key on top of
            // the percussion click, so that the click is heard with keys held.
            perc += wheelOut[(std::size_t) map[h]] * gain[h];
            return;
        }

        pos += upper.attackRate[key];
        keyStatesChanged |= pos >= 1.0f;   // fully down from the next sample

        for (std::size_t d = 0; d < (std::size_t) numDrawbars; ++d)
        {
            if (pos > threshold[d])
            {
                if (level[d] < 1.0f)
                {
                    level[d] += contactRate;
                    sums.upperBus[d] += clickNoise * gain[d];
                    perc += clickNoise * gain[h];
                }
                sums.upperBus[d] += wheelOut[(std::size_t) map[d]] * gain[d] * level[d];
            }
        }

        perc += wheelOut[(std::size_t) map[h]] * gain[h] * level[h];
        if (percussionVoice.isOn())
            perc += gain[8] * clickNoise;
        return;
    }

    pos -= upper.releaseRate[key];

    for (std::size_t d = 0; d < (std::size_t) numDrawbars; ++d)
    {
        if (pos < threshold[d] && level[d] > 0.0f)
        {
            level[d] -= contactRate;
            const float c = upper.releaseClick[key] * clickNoise;
            sums.upperBus[d] += c;
            perc += c;
        }
        sums.upperBus[d] += wheelOut[(std::size_t) map[d]] * gain[d] * level[d];
    }

    perc += wheelOut[(std::size_t) map[h]] * gain[h] * level[h];
}

void OrganEngine::renderLowerKey (int k, KeySums& sums) noexcept
{
    const auto key = (std::size_t) k;
    auto& pos = lower.keyPosition[key];

    if (lower.down[key] == 0 && pos <= 0.0f)
    {
        keyStatesChanged |= pos != 0.0f;   // now at rest
        pos = 0.0f;
        return;
    }

    const auto& map = keyMap[key];
    const auto& gain = contactGain[key];
    auto& level = lower.contactLevel[key];
    const auto& threshold = lower.contactThreshold[key];

    if (lower.down[key] != 0)
    {
        if (pos >= 1.0f)
        {
            for (std::size_t d = 0; d < (std::size_t) numDrawbars; ++d)
                sums.lowerBus[d] += wheelOut[(std::size_t) map[d]] * gain[d];
            return;
        }

        pos += lower.attackRate[key];
        keyStatesChanged |= pos >= 1.0f;   // fully down from the next sample

        for (std::size_t d = 0; d < (std::size_t) numDrawbars; ++d)
        {
            if (pos > threshold[d])
            {
                if (level[d] < 1.0f)
                {
                    level[d] += contactRate;
                    sums.lowerBus[d] += clickNoise * gain[d];
                }
                sums.lowerBus[d] += wheelOut[(std::size_t) map[d]] * gain[d] * level[d];
            }
        }
        return;
    }

    pos -= lower.releaseRate[key];

    for (std::size_t d = 0; d < (std::size_t) numDrawbars; ++d)
    {
        if (pos < threshold[d] && level[d] > 0.0f)
        {
            level[d] -= contactRate;
            sums.lowerBus[d] += lower.releaseClick[key] * clickNoise;
        }
        sums.lowerBus[d] += wheelOut[(std::size_t) map[d]] * gain[d] * level[d];
    }
}

namespace
{
    // Pedal keys in groups of four: each group's eight contacts read four neighbouring
    // wheels (the 5 1/3' wiring changes at key 12, a group boundary), one load each. The
    // last group has key 24 alone; its other lanes read real wheels and are ignored.
    constexpr int numPedalGroups = (ToneWheelTables::numPedalKeys + 3) / 4;

    constexpr bool pedalGroupsReadNeighbours() noexcept
    {
        const auto& map = ToneWheelTables::pedalWheelMap;
        for (std::size_t k = 0; k < map.size(); ++k)
            for (std::size_t i = 0; i < 8; ++i)
                if (map[k][i] != map[k - k % 4][i] + (int) (k % 4) || map[k - k % 4][i] + 3 >= WheelTableSet::numSlots)
                    return false;
        return true;
    }
    static_assert (pedalGroupsReadNeighbours());

    /** The sound of pedal keys 4 G .. 4 G + 3, each lane summed as for a single key. */
    template <int G>
    [[gnu::always_inline]] inline Float4 renderPedalGroup (const WheelOutputs& out, Float4 level8, Float4 level16) noexcept
    {
        static constexpr auto p = ToneWheelTables::pedalWheelMap[(std::size_t) (4 * G)];
        auto w = [&out] (std::size_t i) { return load4<Float4> (&out[(std::size_t) p[i]]); };
        auto c = [] (float x) { return splat (x); };

        return (c (0.65f) * w (2) + c (0.65f) * w (3) + c (0.55f) * w (4) + c (0.3f) * w (5) + c (0.25f) * w (6) + c (0.2f) * w (7)) * level8
             + (w (0) + c (0.8f) * w (1) + c (0.4f) * w (2) + c (0.4f) * w (3)) * level16;
    }
}

namespace
{
    /** Column I of pedal group G: four neighbouring wheels. */
    template <int G, std::size_t I>
    constexpr ToneWheelTables::WheelColumn pedalColumn() noexcept
    {
        const auto& m = ToneWheelTables::pedalWheelMap[(std::size_t) (4 * G)];
        return { m[I], m[I] + 1, m[I] + 2, m[I] + 3 };
    }

    /** Pedal groups 2 P and 2 P + 1 side by side, each lane summed as for a single key,
        in the order of renderPedalGroup (no fused multiply-add in this target). */
    template <int P>
    [[gnu::always_inline]] __attribute__ ((target ("avx"))) inline void renderPedalPair (const WheelOutputs& out, float level8, float level16, float* sounds) noexcept
    {
        constexpr int g = 2 * P;
        Float8 w0, w1, w2, w3, w4, w5, w6, w7;
        readColumn8<pedalColumn<g, 0>(), pedalColumn<g + 1, 0>()> (out, w0);
        readColumn8<pedalColumn<g, 1>(), pedalColumn<g + 1, 1>()> (out, w1);
        readColumn8<pedalColumn<g, 2>(), pedalColumn<g + 1, 2>()> (out, w2);
        readColumn8<pedalColumn<g, 3>(), pedalColumn<g + 1, 3>()> (out, w3);
        readColumn8<pedalColumn<g, 4>(), pedalColumn<g + 1, 4>()> (out, w4);
        readColumn8<pedalColumn<g, 5>(), pedalColumn<g + 1, 5>()> (out, w5);
        readColumn8<pedalColumn<g, 6>(), pedalColumn<g + 1, 6>()> (out, w6);
        readColumn8<pedalColumn<g, 7>(), pedalColumn<g + 1, 7>()> (out, w7);
        const Float8 c065 { 0.65f, 0.65f, 0.65f, 0.65f, 0.65f, 0.65f, 0.65f, 0.65f };
        const Float8 c055 { 0.55f, 0.55f, 0.55f, 0.55f, 0.55f, 0.55f, 0.55f, 0.55f };
        const Float8 c03 { 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f };
        const Float8 c025 { 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f };
        const Float8 c02 { 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f };
        const Float8 c08 { 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f };
        const Float8 c04 { 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f };
        const Float8 l8 { level8, level8, level8, level8, level8, level8, level8, level8 };
        const Float8 l16 { level16, level16, level16, level16, level16, level16, level16, level16 };
        store8 (sounds + 4 * g, (c065 * w2 + c065 * w3 + c055 * w4 + c03 * w5 + c025 * w6 + c02 * w7) * l8
                                + (w0 + c08 * w1 + c04 * w2 + c04 * w3) * l16);
    }

    /** The sounds of the pedal groups with keys sounding, two groups at a time; the
        last group, of one key, in four lanes. */
    __attribute__ ((target ("avx"))) void renderPedalGroupsWide (const WheelOutputs& out, std::uint32_t sounding, float level8, float level16, float* sounds) noexcept
    {
        static_assert (numPedalGroups == 7);
        if ((sounding & 0xffu) != 0)
            renderPedalPair<0> (out, level8, level16, sounds);
        if ((sounding & 0xff00u) != 0)
            renderPedalPair<1> (out, level8, level16, sounds);
        if ((sounding & 0xff0000u) != 0)
            renderPedalPair<2> (out, level8, level16, sounds);
        if ((sounding & 0xf000000u) != 0)
            store4 (sounds + 24, renderPedalGroup<6> (out, splat (level8), splat (level16)));
    }
}

namespace
{
    /** The held pedals' weighted sum over groups [begin, end) of four wheels: the groups
        taken in pairs, the first of each pair in one lane sum and the second in another,
        joined at the end (a group left over joins the first). */
    float heldPedalSum (const float* wheels, const float* weights, int begin, int end) noexcept
    {
        Float4 first {}, second {};
        auto g = (std::size_t) begin;
        #pragma GCC unroll 2
        for (; g + 2 <= (std::size_t) end; g += 2)
        {
            first += load4<Float4> (wheels + 4 * g) * load4<Float4> (weights + 4 * g);
            second += load4<Float4> (wheels + 4 * g + 4) * load4<Float4> (weights + 4 * g + 4);
        }
        if (g < (std::size_t) end)
            first += load4<Float4> (wheels + 4 * g) * load4<Float4> (weights + 4 * g);
        const Float4 s = first + second;
        return (s[0] + s[1]) + (s[2] + s[3]);
    }

    /** The same sums with each pair of groups in one eight-lane vector: every lane does
        the four-lane path's arithmetic in the same order, so the result is the same to
        the bit. */
    __attribute__ ((target ("avx"))) float heldPedalSumWide (const float* wheels, const float* weights, int begin, int end) noexcept
    {
        Float8 pairs {};
        auto g = (std::size_t) begin;
        #pragma GCC unroll 2
        for (; g + 2 <= (std::size_t) end; g += 2)
            pairs += load8 (wheels + 4 * g) * load8 (weights + 4 * g);
        Float4 first = __builtin_shufflevector (pairs, pairs, 0, 1, 2, 3);
        const Float4 second = __builtin_shufflevector (pairs, pairs, 4, 5, 6, 7);
        if (g < (std::size_t) end)
            first += load4<Float4> (wheels + 4 * g) * load4<Float4> (weights + 4 * g);
        const Float4 s = first + second;
        return (s[0] + s[1]) + (s[2] + s[3]);
    }
}

void OrganEngine::rebuildPedalWeights() noexcept
{
    steadyPedalWeight.fill (0.0f);
    steadyPedalKeys = heldPedals;
    pedalWeightsStale = false;
    if (std::popcount (heldPedals) < fewestFoldedPedals)
    {
        steadyPedalSpan = {};
        return;
    }

    // The contacts of renderPedalGroup, each at its drawbar's level.
    const float l8 = pedal8Level, l16 = pedal16Level;
    const std::array<float, 8> contact { l16, 0.8f * l16, 0.65f * l8 + 0.4f * l16, 0.65f * l8 + 0.4f * l16,
                                         0.55f * l8, 0.3f * l8, 0.25f * l8, 0.2f * l8 };
    for (auto keys = heldPedals; keys != 0; keys &= keys - 1)
    {
        const auto& map = ToneWheelTables::pedalWheelMap[(std::size_t) std::countr_zero (keys)];
        for (std::size_t i = 0; i < contact.size(); ++i)
            steadyPedalWeight[(std::size_t) map[i]] += contact[i];
    }

    WeightSpan span;
    for (int w = 0; w < numWheelSlots; ++w)
    {
        if (steadyPedalWeight[(std::size_t) w] == 0.0f)
            continue;
        if (! span.used())
            span.begin = w - w % 4;
        span.end = w - w % 4 + 4;
    }
    steadyPedalSpan = span;
}

ZW6_WIDE_CLONES void OrganEngine::renderPedals() noexcept
{
    // Pedal keys held fully down, from two of them on, come summed per wheel (not in the
    // plain render, which visits every key).
    float sum = pedalSum;
    std::uint32_t visit = soundingPedals;
    if (! referenceRender)
    {
        if (pedalWeightsStale || heldPedals != steadyPedalKeys)
            rebuildPedalWeights();
        if (steadyPedalSpan.used())
        {
            const int begin = steadyPedalSpan.begin / 4, end = steadyPedalSpan.end / 4;
            sum += wideLanes ? heldPedalSumWide (wheelOut.data(), steadyPedalWeight.data(), begin, end)
                             : heldPedalSum (wheelOut.data(), steadyPedalWeight.data(), begin, end);
            visit &= ~steadyPedalKeys;
            if (visit == 0)
            {
                pedalSum = sum;
                return;
            }
        }
    }

    // The other keys down or still sounding are visited, lowest first, a group of four
    // keys at a time: the group is rendered once, and while each of its sounding keys is
    // held fully down, their sounds are added in key order without a visit of their own.
    alignas (32) float sounds[4 * numPedalGroups + 4];
    if (wideLanes)
    {
        renderPedalGroupsWide (wheelOut, visit, pedal8Level, pedal16Level, sounds);
    }
    else
    {
        const Float4 level8 = splat (pedal8Level), level16 = splat (pedal16Level);
        [&]<std::size_t... G> (std::index_sequence<G...>)
        {
            auto group = [&] (auto index)
            {
                constexpr int g = decltype (index)::value;
                if ((visit & (std::uint32_t (0xf) << (4 * g))) != 0)
                    store4 (sounds + 4 * g, renderPedalGroup<g> (wheelOut, level8, level16));
            };
            (group (std::integral_constant<int, (int) G> {}), ...);
        } (std::make_index_sequence<(std::size_t) numPedalGroups> {});
    }

    for (std::uint32_t pending = visit; pending != 0;)
    {
        const int g = std::countr_zero (pending) / 4;
        const std::uint32_t allKeys = std::uint32_t (0xf) << (4 * g);
        const std::uint32_t groupKeys = pending & allKeys;
        pending &= ~allKeys;

        const float* const s = sounds + 4 * g;
        if (groupKeys == allKeys && (heldPedals & allKeys) == allKeys)
            sum = (((sum + s[0]) + s[1]) + s[2]) + s[3];
        else if ((groupKeys & ~heldPedals) == 0)
            for (auto keys = groupKeys; keys != 0; keys &= keys - 1)
                sum += s[std::countr_zero (keys) % 4];
        else
            sum = renderPedalKeys (groupKeys, s, sum);
    }
    pedalSum = sum;
}

float OrganEngine::renderPedalKeys (std::uint32_t groupKeys, const float* sounds, float sum) noexcept
{
    for (auto keys = groupKeys; keys != 0; keys &= keys - 1)
    {
        const int k = std::countr_zero (keys);
        const auto key = (std::size_t) k;
        const auto bit = std::uint32_t (1) << k;
        const float sound = sounds[k % 4];
        auto& pos = pedalPosition[key];

        if (pedalDown[key] != 0)
        {
            if (pos >= 1.0f)
            {
                sum += sound;
                heldPedals |= bit;
            }
            else
            {
                pos += pedalAttackRate;
                sum += sound * pos;
            }
        }
        else if (pos > 0.0f)
        {
            pos -= (k == decayKey ? bassDecayRate : pedalReleaseRate);
            sum += sound * pos;
        }
        else
        {
            pos = 0.0f;
            soundingPedals &= ~bit;
        }
    }
    return sum;
}
