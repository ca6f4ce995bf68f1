/*
 * Decodes 16- and 24-bit integer WAV audio straight from the file's bytes to floats. open()
 * accepts a file only after a JUCE reader has described it. It finds the data chunk itself and
 * checks that the file holds every frame. read() then pulls n interleaved frames into a byte block
 * that is reused and only grows, and converts them channel by channel. The stream position is the
 * only cursor, so reads must come in file order.
 */
#include "tools/render/PcmWavReader.h"

namespace
{
/** Where the audio of a RIFF or RF64 WAVE file starts, or -1. */
juce::int64 dataStart (juce::FileInputStream& in)
{
    char riff[4], wave[4];
    if (in.read (riff, 4) != 4 || (std::memcmp (riff, "RIFF", 4) != 0 && std::memcmp (riff, "RF64", 4) != 0))
        return -1;
    // Skips the RIFF size field, which the chunk walk does not use.
    in.readInt();
    if (in.read (wave, 4) != 4 || std::memcmp (wave, "WAVE", 4) != 0)
        return -1;

    while (! in.isExhausted())
    {
        char id[4];
        if (in.read (id, 4) != 4)
            return -1;
        const auto size = (juce::uint32) in.readInt();
        if (std::memcmp (id, "data", 4) == 0)
            return in.getPosition();
        // Chunks are padded to an even length, so an odd size skips one more byte: a chunk of 17
        // bytes advances 18.
        if (! in.setPosition (in.getPosition() + size + (size & 1)))
            return -1;
    }
    return -1;
}

template <int bytesPerSample>
void convert (const juce::uint8* src, juce::AudioBuffer<float>& buffer, int n, int numChannels)
{
    // JUCE's own scaling: the sample as a left-justified 32-bit integer over 2^31 - 1.
    constexpr auto scale = 1.0f / static_cast<float> (0x7fffffff);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* out = buffer.getWritePointer (ch);
        const auto* p = src + ch * bytesPerSample;
        const int stride = numChannels * bytesPerSample;
        for (int i = 0; i < n; ++i, p += stride)
        {
            // Putting the bytes at the top of a 32-bit word makes the int cast sign-extend: 16-bit
            // 0x8000 becomes 0x80000000, that is -2^31, which scales to just under -1.0.
            const auto v = bytesPerSample == 3
                               ? (juce::uint32) p[0] << 8 | (juce::uint32) p[1] << 16 | (juce::uint32) p[2] << 24
                               : (juce::uint32) p[0] << 16 | (juce::uint32) p[1] << 24;
            out[i] = scale * (float) (int) v;
        }
    }
}
} // namespace

std::unique_ptr<PcmWavReader> PcmWavReader::open (const juce::File& file, const juce::AudioFormatReader& d)
{
    if (! d.getFormatName().startsWith ("WAV") || d.usesFloatingPointData
        || (d.bitsPerSample != 16 && d.bitsPerSample != 24))
        return {};

    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (! stream->openedOk())
        return {};

    const auto start = dataStart (*stream);
    const auto bytes = (juce::int64) d.bitsPerSample / 8;
    // The length and channel count come from JUCE's reading of the header; this size check keeps
    // later reads from running past the end of the file.
    if (start < 0 || file.getSize() < start + d.lengthInSamples * bytes * d.numChannels)
        return {};

    return std::unique_ptr<PcmWavReader> (new PcmWavReader (std::move (stream), (int) bytes, (int) d.numChannels));
}

PcmWavReader::PcmWavReader (std::unique_ptr<juce::FileInputStream> s, int b, int c)
    : stream (std::move (s)), bytesPerSample (b), numChannels (c)
{
}

bool PcmWavReader::read (juce::AudioBuffer<float>& buffer, int n)
{
    // Requests larger than the current block reallocate it; smaller ones reuse it without
    // shrinking.
    const int size = n * numChannels * bytesPerSample; // a chunk: far below 2 GB
    if ((size_t) size > capacity)
        bytes.allocate (capacity = (size_t) size, false);

    if (stream->read (bytes.get(), size) != size)
        return false;

    if (bytesPerSample == 3)
        convert<3> (bytes.get(), buffer, n, numChannels);
    else
        convert<2> (bytes.get(), buffer, n, numChannels);
    return true;
}
