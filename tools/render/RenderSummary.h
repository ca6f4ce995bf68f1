#pragma once

#include "plugin/base/Parameters.h"

#include <vector>

/** The figures one render reports, as text for people and JSON for scripts. */
struct RenderSummary
{
    juce::String inputName, outputName;
    double seconds = 0, sampleRate = 0;
    int channels = 0, blockSize = 0;
    juce::String outputFormat; // e.g. "24-bit FLAC"
    juce::String dither = "none"; // "tpdf" or "none"
    std::vector<std::pair<Param, float>> settings;

    float peakReductionDb = 0, meanReductionDb = 0;
    float bandLowHz = 0, bandHighHz = 0;
    double bandBeforeDb = 0, bandAfterDb = 0; // minus infinity for silence
    double belowBeforeDb = 0, belowAfterDb = 0;
    // --threshold auto: the input's loudness and the threshold chosen; a
    // reason when the default was kept instead.
    bool thresholdAuto = false;
    double autoLoudness = 0, autoOffset = 0, autoThreshold = 0;
    juce::String autoFallback;

    // Integrated loudness and true peak of IN and OUT: minus infinity for silence.
    bool hasLoudness = false;
    double loudnessIn = 0, loudnessOut = 0, truePeakIn = 0, truePeakOut = 0;

    juce::int64 clippedSamples = 0;
    int events = -1; // de-essing events, when they were mapped
    double eventAboveDb = 0, eventJoinMs = 0;
    double speed = 0; // seconds of audio per second of rendering

    juce::String toText() const;
    juce::String toJson() const;

    /** The settings in one line, e.g. "threshold -30 dB, range 8 dB". */
    juce::String settingsText (const std::vector<Param>& which) const;
};
