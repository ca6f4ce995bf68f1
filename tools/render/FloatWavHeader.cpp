/*
 * Rewrites the first 96 bytes of a float WAV file in place when it has a 52-byte JUNK chunk before
 * a 16-byte format chunk. The format chunk gains its size field, a fact chunk holds the frame
 * count, and a shorter JUNK chunk keeps the audio where it was.
 */
#include "tools/render/FloatWavHeader.h"

namespace
{
constexpr int junkSize = 52, plainFormatSize = 16, headerEnd = 96;

bool isTag (const juce::uint8* p, const char* tag) { return std::memcmp (p, tag, 4) == 0; }
} // namespace

bool FloatWavHeader::extend (const juce::File& wav, juce::int64 numFrames)
{
    juce::uint8 h[headerEnd];
    {
        juce::FileInputStream in (wav);
        if (! in.openedOk() || in.read (h, headerEnd) != headerEnd)
            return false;
    }

    const bool asJuceWritesIt = isTag (h, "RIFF") && isTag (h + 8, "WAVE") && isTag (h + 12, "JUNK")
                                && juce::ByteOrder::littleEndianInt (h + 16) == junkSize && isTag (h + 72, "fmt ")
                                && juce::ByteOrder::littleEndianInt (h + 76) == plainFormatSize
                                && juce::ByteOrder::littleEndianShort (h + 80) == 3;
    // Any other layout, or more frames than the fact chunk's 32 bits hold, leaves the file
    // unchanged and still reports success.
    if (! asJuceWritesIt || numFrames > 0xffffffffLL)
        return true;

    juce::MemoryOutputStream out;
    out.write (h, 12);
    out.write ("fmt ", 4);
    out.writeInt (plainFormatSize + 2);
    out.write (h + 80, plainFormatSize);
    out.writeShort (0); // no format-specific bytes follow
    out.write ("fact", 4);
    out.writeInt (4);
    out.writeInt ((int) (juce::uint32) numFrames);
    out.write ("JUNK", 4);
    // At this point 54 bytes are written, so padding is 96 - 54 - 4 = 38, the 4 being the JUNK
    // chunk's own size field.
    const auto padding = headerEnd - (int) out.getDataSize() - 4;
    out.writeInt (padding);
    out.writeRepeatedByte (0, (size_t) padding);
    jassert (out.getDataSize() == headerEnd);

    juce::FileOutputStream file (wav);
    if (! file.openedOk() || ! file.setPosition (0))
        return false;
    file.write (out.getData(), out.getDataSize());
    file.flush();
    return file.getStatus().wasOk();
}
