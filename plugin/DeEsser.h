#pragma once

#include "plugin/LinearSmoother.h"
#include "plugin/base/ParameterTable.h"
#include "plugin/dsp/FilterState.h"

#include <array>
#include <cmath>

namespace deesser
{
struct Ramping;
}

/** Split-band de-esser with linked stereo detection.

    Two one-pole band-pass signals are formed per channel: band A around the
    chosen frequency (the band that gets turned down) and the narrower band B
    in its upper half (detection only). Their magnitudes drive an attack/release
    envelope; a power-law curve turns the envelope's excess over the threshold
    into dB of reduction, which is applied to band A alone.

    Plain real-time class: no allocation, no locks, no GUI. The caller must not
    run reset() and process() concurrently. */
class DeEsser
{
public:
    /** Parameter values in their own units (the table's), as the smoothers'
        targets; each starts at the parameter's default. */
    struct Targets
    {
        float amount = params::defaultOf (Param::amount);       // percent
        float threshold = params::defaultOf (Param::threshold); // dB
        float attack = params::defaultOf (Param::attack);       // ms
        float release = params::defaultOf (Param::release);     // ms
        float frequency = params::defaultOf (Param::frequency); // Hz
        float focus = params::defaultOf (Param::focus);         // percent
        float range = params::defaultOf (Param::range);         // dB
        float mix = params::defaultOf (Param::mix);             // percent
        float power = params::defaultOf (Param::power);         // 1 on, 0 off
        float monitor = params::defaultOf (Param::monitor);     // 1 = output what is removed
    };

    /** Sets the ramp lengths for this rate (0.02 s; 0.12 s for power) and
        snaps every smoother to its target. Does not clear the memories. */
    void prepare (double sampleRate);

    /** Clean start at these values: memories cleared, smoothers jumped, and
        power fading in from 0 over its ramp. */
    void reset (const Targets& targets);

    /** Edges in Hz of band A (low..high, the band that is turned down) and of
        band B (mid..top, detection only). */
    struct Bands
    {
        float low, high, mid, top;
    };

    /** The bands for a Frequency in Hz and a Focus of 0..1. */
    static Bands bandEdges (float frequency, float focus) noexcept;

    /** On x86-64 machines with AVX2 the work runs in AVX2 code, on other
        x86-64 machines in SSE2 code, elsewhere (or when built with
        ZERI_PORTABLE_SIGNAL_PATH) in portable code; all give the same output
        to the bit. For tests that compare AVX2 with the code without it:
        false forces the latter for every instance (not while any
        processes). Returns whether AVX2 is used. */
    static bool useAvx2IfAvailable (bool allowed) noexcept;

    /** Processes numChannels (0, 1 or 2) channels in place.

        A non-finite input sample may spoil its own output sample, but any
        filter memory or envelope it made non-finite is cleared straight
        after, so the path recovers at once; finite input is unaffected.
        @returns the largest reduction in dB reached during the block. */
    float process (float* const* channels, int numChannels, int numSamples, const Targets& targets) noexcept;

private:
    enum Smoother
    {
        amountS,
        thresholdS,
        attackS,
        releaseS,
        frequencyS,
        focusS,
        rangeS,
        mixS,
        powerS,
        monitorS,
        numSmoothers
    };

    /** Work is done in stretches of at most this many samples, with
        per-sample values held in arrays on the stack. */
    static constexpr int maxChunk = 256;
    /** The same while nothing ramps (less stack is needed then). */
    static constexpr int maxSteadyChunk = 512;

    using ChannelMemory = deesser::ChannelMemory;
    using Coefficients = deesser::Coefficients;

    /** Coefficients for values that stand still, with the inputs they were made from (NaN: none yet). */
    struct CoefficientCache
    {
        float frequency = NAN, focus = NAN, attack = NAN, release = NAN, amount = NAN;
        int numChannels = -1;
        Coefficients coefficients {};
    };

    /** The gain computer's shortcuts for a stretch (see gainBoundsFor): the
        threshold level, the envelope levels below and above which the
        reduction is 0 or Range, and Range's gain. Kept while settings stand
        still, together with the values they were made from (NaN: none yet). */
    struct GainBounds
    {
        float threshold = NAN, amount = NAN, range = NAN;
        float levelLow = 0, tFloor = 0, overCap = 0, envelopeCap = 0, rangeGain = 1;
    };

    /** Each smoother's value for every sample of a stretch (one value for
        all while steady), which of them move, and what that allows. */
    template <bool steady>
    struct StretchValues
    {
        alignas (16) float v[numSmoothers][(size_t) (steady ? 1 : maxChunk)];
        bool moving[numSmoothers] = {};
        /** Frequency, Focus, Attack, Release or Amount ramps: the filters need per-sample coefficients. */
        bool filtersMove = false;
        /** Listen Removed off and Mix and Power full throughout: the output needs none of the blends. */
        bool plain = false;

        float at (int smoother, int j) const noexcept { return v[smoother][steady ? 0 : j]; }
    };

    const Coefficients& steadyCoefficients (float frequency, float focus, float attack, float release, float amount,
                                            int numChannels) noexcept;

    /** The block's work with one kernel set (see KernelSets.h). */
    template <typename Kernels>
    float processBlock (float* const* channels, int numChannels, int numSamples) noexcept;

    /** Processes up to maxChunk samples (maxSteadyChunk while steady). With
        refuseNonFinite, a stretch holding an infinite or NaN sample is left
        untouched and -1 returned. */
    template <typename Kernels, int numChannels, bool steady>
    float processChunk (float* const* channels, int offset, int numSamples, bool refuseNonFinite) noexcept;

    /** The smoothers' values for n samples, advanced past them; per-sample
        rows are padded up to `padded` with their last value. */
    template <bool steady>
    void advanceRamps (StretchValues<steady>& values, int n, int padded) noexcept;

    /** Per-sample coefficients of a stretch whose filters move, with those of
        the values that stand still taken from `fixed`. */
    template <typename Kernels, int numChannels>
    void fillRampingCoefficients (const StretchValues<false>& values, const Coefficients& fixed, int padded,
                                  deesser::Ramping& ramping) const noexcept;

    /** The gain computer's bounds for a stretch of n samples: kept in
        gainBounds while settings stand still, made afresh while they ramp. */
    template <bool steady>
    GainBounds gainBoundsFor (const StretchValues<steady>& values, int n) noexcept;

    /** Band A turned down by each sample's gain, then Listen Removed, Mix and
        Power, for samples from..n of the stretch at offset. */
    template <int numChannels, bool steady>
    static void blend (float* const* channels, int offset, int from, int n, const float* bandA, const float* gain,
                       const StretchValues<steady>& values) noexcept;

    void clearNonFiniteState() noexcept;

    float fs = 44100.0f;
    std::array<LinearSmoother, numSmoothers> smoothers;
    std::array<ChannelMemory, 2> memory {};
    float envelope = 0.0f;

    CoefficientCache cache;
    GainBounds gainBounds;
};
