#pragma once

/** What the de-esser's serial loop reads and keeps between samples. */
namespace deesser
{
/** One channel's filter memories, as sample values. */
struct ChannelMemory
{
    float hpAOut = 0, hpAIn = 0, lpA = 0;
    float hpBOut = 0, hpBIn = 0, lpB = 0;
};

/** Everything the serial part needs for one sample, laid out as it
    uses it: filter coefficients (0..1) in the lane order (A0, A1, B0, B1) of
    the four band signals, the detector's per-band weights in lanes 0 and 2,
    and the envelope's attack and release coefficients (0..1). */
struct alignas (16) Coefficients
{
    float hp[4], lp[4];
    float detectorWeights[4];
    float detectorGain;
    float ca, oneMinusCa, cr, oneMinusCr;
};
} // namespace deesser
