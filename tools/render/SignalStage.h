#pragma once

#include "tools/render/ChunkPipeline.h"

class ZeriZaRirodAudioProcessor;
struct RenderMeters;

/** The middle stage of a render: the processor over each chunk in host-sized
    blocks, with the meters that compare the input with the output around it.
    Any meter may be null. (Loudness is measured by the renderer on the
    reading and writing threads, which have time to spare.) */
class SignalStage
{
public:
    struct Meters
    {
        RenderMeters* render = nullptr;
        bool drawsPlot = false; // the waveforms serve nothing else
    };

    SignalStage (ZeriZaRirodAudioProcessor& processor, int blockSize, int numChannels, int chunkFrames, Meters meters);

    void operator() (ChunkPipeline::Chunk& chunk);

private:
    ZeriZaRirodAudioProcessor& processor;
    int blockSize;
    Meters meters;
    juce::AudioBuffer<float> inputCopy;
    juce::MidiBuffer midi;
};
