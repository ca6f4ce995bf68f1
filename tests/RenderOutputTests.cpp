/*
 * Runs the render tool on generated files and checks what it writes: dither against plain
 * rounding, seen in a spectrum; integer outputs against their input, to the step; the depth and
 * format chosen by --bits and the extension; metadata carried over from WAV, AIFF and FLAC inputs;
 * and MP3 input. Local helpers build a sine tone, sum Hann-windowed FFT power spectra, and measure
 * how far harmonics stand above their local floor. Others read metadata through the framework's
 * readers or libFLAC, add Vorbis comments with libFLAC, and encode MP3 through an encoder library
 * loaded at run time. Each test writes its input into a Folder, calls render with command-line
 * arguments and reads the output back with readAudio.
 */
#include "RenderFixture.h"
#include "TestSignals.h"

#include <juce_dsp/juce_dsp.h>

#include <FLAC/metadata.h>

namespace
{
// Mono sine whose sample i is amplitude·sin(2π·hz·i/rate); with rate 48000 and hz 1500 the phase
// steps by π/16, so the wave repeats exactly every 32 samples.
juce::AudioBuffer<float> tone (double rate, int numSamples, double hz, double amplitude)
{
    juce::AudioBuffer<float> b (1, numSamples);
    for (int i = 0; i < numSamples; ++i)
        b.setSample (0, i, (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate)));
    return b;
}

/** Mean power spectrum over consecutive Hann-windowed segments. */
std::vector<double> spectrum (const juce::AudioBuffer<float>& audio, int order)
{
    // size is 2^order points: order 13 gives 8192, and power keeps the 4096 bins below Nyquist.
    const int size = 1 << order;
    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> window ((size_t) size, juce::dsp::WindowingFunction<float>::hann, false);
    std::vector<double> power ((size_t) size / 2, 0.0);
    // work holds twice the FFT size, because the frequency-only transform runs in place over
    // 2·size floats.
    std::vector<float> work ((size_t) size * 2);

    // Only whole segments are taken, so a tail shorter than size is dropped and audio shorter than
    // one segment leaves every bin at zero. The segments are summed, not divided by their count,
    // which cancels in the ratios worstHarmonicOverFloorDb takes.
    for (int start = 0; start + size <= audio.getNumSamples(); start += size)
    {
        // Zeroing clears the upper half, which the previous transform left holding its output.
        std::fill (work.begin(), work.end(), 0.0f);
        // Only channel 0 is read, so a stereo output is judged by its first channel alone.
        std::copy_n (audio.getReadPointer (0, start), size, work.begin());
        window.multiplyWithWindowingTable (work.data(), (size_t) size);
        // With true, only the non-negative frequencies are computed; afterwards work[k] holds the
        // magnitude of bin k, which is squared into power.
        fft.performFrequencyOnlyForwardTransform (work.data(), true);
        for (size_t k = 0; k < power.size(); ++k)
            power[k] += (double) work[k] * work[k];
    }
    return power;
}

/** The strongest of harmonics 2..10 of `bin`, in dB over the median of the
    bins around each (the harmonic's own neighbourhood left out). */
double worstHarmonicOverFloorDb (const std::vector<double>& power, int bin)
{
    // -1000 dB comes back when not even the second harmonic fits with its ±48-bin window inside
    // the spectrum.
    double worst = -1000;
    // The loop stops at the 10th harmonic, or earlier if the window h·bin+48 would pass the last
    // bin; for bin 256 of 4096, h reaches 10, since 10·256+48 = 2608 < 4096.
    for (int h = 2; h <= 10 && h * bin + 48 < (int) power.size(); ++h)
    {
        std::vector<double> around;
        // The floor window spans 97 bins centred on the harmonic. The 9 within ±4 are left out so
        // that the harmonic's own spread does not raise the floor, which leaves 88 values.
        for (int k = h * bin - 48; k <= h * bin + 48; ++k)
            if (std::abs (k - h * bin) > 4)
                around.push_back (power[(size_t) k]);
        // nth_element puts the median (index 44 of 88) in place without a full sort; a median is
        // not pulled up by the odd strong bin in the window.
        std::nth_element (around.begin(), around.begin() + (long) around.size() / 2, around.end());
        // The floor is kept above zero so that the division stays finite on digital silence.
        const double floor = juce::jmax (around[around.size() / 2], 1e-30);
        // The small term keeps log10 finite when the harmonic's bin is exactly zero.
        worst = juce::jmax (worst, 10.0 * std::log10 (power[(size_t) (h * bin)] / floor + 1e-30));
    }
    return worst;
}
} // namespace

TEST (RenderOutput, DitherTurnsQuantisationDistortionIntoNoise)
{
    // 1500 Hz repeats every 32 samples at 48 kHz, so undithered rounding
    // errors repeat too and pile up on its harmonics; bin 256 of 8192.
    Folder folder;
    // lsb is one 16-bit step at full scale; the tone peaks at only 2.7 steps, so undithered
    // rounding error is large against the signal and repeats with the tone's period.
    const double lsb = 1.0 / 32768.0;
    // 16·8192 = 131072 samples, so spectrum averages exactly 16 whole segments.
    writeAudio (folder ("quiet.wav"), tone (48000, 16 * 8192, 1500, 2.7 * lsb));

    struct Case
    {
        const char* dither;
        bool distorted;
    };
    // Without dither the worst harmonic must stand more than 20 dB above its floor; with TPDF
    // dither it must stay within 6 dB of it.
    for (const auto& c : { Case{ "none", true }, Case{ "tpdf", false } })
    {
        SCOPED_TRACE (c.dither);
        const auto out = folder (juce::String (c.dither) + ".wav");
        // --power 0 hands the input through, so only the conversion to 16 bits and its dither
        // shape the spectrum.
        const auto run = render ({ folder.path ("quiet.wav"), out.getFullPathName(), "--power", "0", "--bits", "16",
                                   "--dither", c.dither, "--quiet" });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto audio = readAudio (out);
        ASSERT_EQ (audio.bits, 16);
        // Segments of 8192 points at 48 kHz put 1500 Hz exactly on bin 1500·8192/48000 = 256,
        // which the next line uses.
        const auto power = spectrum (audio.samples, 13);
        const auto worst = worstHarmonicOverFloorDb (power, 256);

        if (c.distorted)
            EXPECT_GT (worst, 20.0) << "rounding alone should leave harmonics standing out";
        else
            EXPECT_LT (worst, 6.0) << "a harmonic stands above the dither noise";
    }
}

TEST (RenderOutput, IntegerOutputsAreRoundedToTheNearestStep)
{
    // With Power off the processor hands the input through, so an integer
    // input written at its own depth comes back unchanged without dither,
    // and within one step with it.
    struct Case
    {
        const char* in;
        int bits, channels;
        const char* dither;
        int steps; // the largest difference, which is also the one expected
    };
    for (const auto& c : { Case{ "in.wav", 24, 2, "none", 0 }, Case{ "in.wav", 24, 2, "tpdf", 1 },
                           Case{ "in.wav", 16, 1, "none", 0 }, Case{ "in.wav", 16, 2, "tpdf", 1 },
                           Case{ "in.flac", 24, 1, "none", 0 }, Case{ "in.aiff", 16, 2, "none", 0 } })
    {
        SCOPED_TRACE (juce::String (c.in) + " " + juce::String (c.bits) + " bits, " + juce::String (c.channels)
                      + " channels, dither " + c.dither);
        Folder folder;
        // The input is written at c.bits, so its samples already lie on that depth's grid and
        // pass-through needs no rounding.
        writeAudio (folder (c.in), testsignals::speechLike (44100, 0.5, c.channels), c.bits, 44100);
        // The output keeps the input's extension, so each format is written back into itself.
        const auto out = folder ("out" + juce::File (c.in).getFileExtension());
        const auto run = render ({ folder.path (c.in), out.getFullPathName(), "--power", "0", "--dither", c.dither,
                                   "--quiet" });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto written = readAudio (out);
        EXPECT_EQ (written.bits, c.bits);
        // One step of a c.bits signed integer at full scale is 2^(1−bits): 2^-15 for 16 bits,
        // 2^-23 for 24.
        const float step = std::ldexp (1.0f, 1 - c.bits);
        // Equality, not a bound: undithered outputs must match exactly, and with TPDF dither the
        // largest change must be exactly one step.
        EXPECT_EQ (maxDifference (readAudio (folder (c.in)).samples, written.samples), (float) c.steps * step);
    }
}

TEST (RenderOutput, BitsChooseTheDepthAndStrictReadersAcceptEveryOutput)
{
    struct Case
    {
        const char* in;
        int inBits, channels;
        const char* bits;
        const char* out;
        int outBits;
        bool outFloat;
    };

    // The cases cover float output from integer and FLAC inputs, lower and higher integer depths,
    // and each of WAV, FLAC and AIFF as output.
    for (const auto& c : { Case{ "in.wav", 24, 2, "16", "out.wav", 16, false },
                           Case{ "in.wav", 16, 1, "24", "out.flac", 24, false },
                           Case{ "in.flac", 24, 2, "32f", "out.wav", 32, true },
                           Case{ "in.wav", 16, 1, "32f", "out.wav", 32, true },
                           Case{ "in.wav", 32, 2, "24", "out.aiff", 24, false },
                           Case{ "in.aiff", 16, 2, "16", "out.flac", 16, false } })
    {
        SCOPED_TRACE (juce::String (c.in) + " " + juce::String (c.inBits) + " --bits " + c.bits + " -> " + c.out);
        Folder folder;
        writeAudio (folder (c.in), testsignals::speechLike (48000, 0.5, c.channels), c.inBits);

        const auto run = render ({ folder.path (c.in), folder.path (c.out), "--bits", c.bits });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        // Float outputs name a float WAV on the summary; integer outputs name TPDF dither, which
        // is used here with no --dither given.
        EXPECT_TRUE (run.output.contains (c.outFloat ? "float WAV\n" : "with TPDF dither")) << run.output;

        const auto out = readAudio (folder (c.out));
        EXPECT_EQ (out.bits, c.outBits);
        EXPECT_EQ (out.isFloat, c.outFloat);
        // 0.5 s at 48000 Hz is 24000 frames, whatever the depth or format.
        EXPECT_EQ (out.samples.getNumSamples(), 24000);
        EXPECT_EQ (out.samples.getNumChannels(), c.channels);
        EXPECT_EQ (strictReaderComplaints (folder (c.out)), "");
    }
}

//==============================================================================
namespace
{
// Reads a file's metadata through the framework's basic formats; a file that no registered format
// opens gives an empty set, so later lookups read as empty strings.
juce::StringPairArray metadataOf (const juce::File& f)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> r (formats.createReaderFor (f));
    return r != nullptr ? r->metadataValues : juce::StringPairArray();
}

// Collects the NAME=value entries of a FLAC file's Vorbis comment block through libFLAC; a file
// that can't be read, or has no tags, gives an empty list. Entries carry their length and are read
// with it.
juce::StringArray vorbisComments (const juce::File& f)
{
    juce::StringArray found;
    FLAC__StreamMetadata* tags = nullptr;
    if (FLAC__metadata_get_tags (f.getFullPathName().toRawUTF8(), &tags))
    {
        const auto& vc = tags->data.vorbis_comment;
        for (FLAC__uint32 i = 0; i < vc.num_comments; ++i)
            found.add (juce::String::fromUTF8 ((const char*) vc.comments[i].entry, (int) vc.comments[i].length));
        // The tags object handed back by FLAC__metadata_get_tags belongs to the caller and is
        // freed here.
        FLAC__metadata_object_delete (tags);
    }
    return found;
}

// Inserts a new Vorbis comment block after the first metadata block and rewrites the file in
// place. ASSERT_TRUE inside a void helper returns from the helper only, so the calling test
// carries on after a failure here.
void addVorbisComments (const juce::File& f, const juce::StringArray& comments)
{
    auto* chain = FLAC__metadata_chain_new();
    ASSERT_TRUE (FLAC__metadata_chain_read (chain, f.getFullPathName().toRawUTF8()));
    auto* block = FLAC__metadata_object_new (FLAC__METADATA_TYPE_VORBIS_COMMENT);
    for (const auto& c : comments)
    {
        FLAC__StreamMetadata_VorbisComment_Entry entry{ (FLAC__uint32) c.getNumBytesAsUTF8(),
                                                        (FLAC__byte*) c.toRawUTF8() };
        // With true, libFLAC copies the entry, because c's UTF-8 buffer only lives as long as c.
        ASSERT_TRUE (FLAC__metadata_object_vorbiscomment_append_comment (block, entry, true));
    }
    auto* it = FLAC__metadata_iterator_new();
    FLAC__metadata_iterator_init (it, chain);
    // Once inserted, the block belongs to the chain and is freed with it.
    ASSERT_TRUE (FLAC__metadata_iterator_insert_block_after (it, block));
    // true lets the write use existing padding where the new block fits; false does not keep the
    // file's timestamps.
    ASSERT_TRUE (FLAC__metadata_chain_write (chain, true, false));
    FLAC__metadata_iterator_delete (it);
    FLAC__metadata_chain_delete (chain);
}
} // namespace

TEST (RenderOutput, MetadataTravelsWithTheAudio)
{
    // The WAV set covers the broadcast-extension and RIFF INFO fields; the AIFF set gets only the
    // cue points and labels added below.
    juce::StringPairArray wav;
    wav.set (juce::WavAudioFormat::bwavDescription, "Chapter 3, take 2");
    wav.set (juce::WavAudioFormat::bwavOriginator, "zeri tests");
    wav.set (juce::WavAudioFormat::bwavOriginationDate, "2026-12-12");
    wav.set (juce::WavAudioFormat::bwavTimeReference, "172800000");
    wav.set (juce::WavAudioFormat::riffInfoTitle, "The Sibilant Sea");
    wav.set (juce::WavAudioFormat::riffInfoArtist, "A Reader");
    juce::StringPairArray aiff;
    // Both sets carry two cue points at 4800 and 12000 samples with their labels, under the key
    // names the framework's WAV and AIFF readers use.
    for (auto* values : { &wav, &aiff })
    {
        values->set ("NumCuePoints", "2");
        values->set ("Cue0Identifier", "1");
        values->set ("Cue0Offset", "4800");
        values->set ("Cue1Identifier", "2");
        values->set ("Cue1Offset", "12000");
        values->set ("NumCueLabels", "2");
        values->set ("CueLabel0Identifier", "1");
        values->set ("CueLabel0Text", "verse");
        values->set ("CueLabel1Identifier", "2");
        values->set ("CueLabel1Text", "chorus");
    }

    struct Case
    {
        const char* in;
        juce::StringPairArray metadata;
        const char* out;
        const char* bits;
    };

    // The float case checks that metadata survives a change to 32-bit float; the AIFF case goes to
    // 16 bits.
    for (const auto& c : { Case{ "in.wav", wav, "out.wav", "24" }, Case{ "in.wav", wav, "float.wav", "32f" },
                           Case{ "in.aiff", aiff, "out.aiff", "16" } })
    {
        SCOPED_TRACE (juce::String (c.in) + " -> " + c.out);
        Folder folder;
        // WAV inputs are written at 24 bits, the AIFF input at 16.
        writeAudio (folder (c.in), testsignals::speechLike (48000, 0.5), juce::String (c.in) == "in.wav" ? 24 : 16,
                    48000, c.metadata);
        const auto given = metadataOf (folder (c.in));
        // The input is read back first, so the comparison runs over what the writer stored, and an
        // input without markers fails here instead of passing with nothing to compare.
        ASSERT_EQ (given["CueLabel1Text"], "chorus") << "the fixture carries no markers";

        const auto run = render ({ folder.path (c.in), folder.path (c.out), "--bits", c.bits, "--quiet" });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto kept = metadataOf (folder (c.out));
        // Each key on the input must return with the same value; keys that only the output has are
        // not checked.
        for (const auto& key : given.getAllKeys())
            EXPECT_EQ (kept[key], given[key]) << key;
        EXPECT_EQ (strictReaderComplaints (folder (c.out)), "");
    }

    // FLAC: the Vorbis comments.
    Folder folder;
    // The FLAC input gets no metadata from writeAudio; its comments are added afterwards with
    // libFLAC.
    writeAudio (folder ("in.flac"), testsignals::speechLike (48000, 0.5), 16);
    const juce::StringArray comments{ "TITLE=The Sibilant Sea", "ARTIST=A Reader", "TRACKNUMBER=3" };
    addVorbisComments (folder ("in.flac"), comments);

    const auto run = render ({ folder.path ("in.flac"), folder.path ("out.flac"), "--quiet" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // Only presence is checked, so order and extra entries on the output don't matter.
    for (const auto& c : comments)
        EXPECT_TRUE (vorbisComments (folder ("out.flac")).contains (c)) << c;
    // 0.5 s at 48000 Hz: the audio must also keep its 24000 frames.
    EXPECT_EQ (readAudio (folder ("out.flac")).samples.getNumSamples(), 24000);
}

namespace
{
/** Encodes audio as an MP3 file with LAME's library (libmp3lame0, loaded at
    run time: Debian has no encoder command in the test's packages). False
    when the library is not there. */
bool writeMp3 (const juce::File& file, const juce::AudioBuffer<float>& audio, int rate)
{
    juce::DynamicLibrary lame;
    // The library is opened by its soname; without it the caller skips the test.
    if (! lame.open ("libmp3lame.so.0"))
        return false;

    using Flags = void*;
    // Each entry point is looked up by name and cast to the C signature used below; Flags is an
    // opaque handle pointer.
    const auto fn = [&lame] (const char* name) { return lame.getFunction (name); };
    auto init = (Flags (*)()) fn ("lame_init");
    auto setRate = (int (*) (Flags, int)) fn ("lame_set_in_samplerate");
    auto setChannels = (int (*) (Flags, int)) fn ("lame_set_num_channels");
    auto setBitrate = (int (*) (Flags, int)) fn ("lame_set_brate");
    auto initParams = (int (*) (Flags)) fn ("lame_init_params");
    auto encode = (int (*) (Flags, const float*, const float*, int, unsigned char*, int)) fn ("lame_encode_buffer_ieee_float");
    auto flush = (int (*) (Flags, unsigned char*, int)) fn ("lame_encode_flush");
    auto close = (int (*) (Flags)) fn ("lame_close");
    // Any missing symbol gives false before the encoder is created.
    if (init == nullptr || setRate == nullptr || setChannels == nullptr || setBitrate == nullptr || initParams == nullptr
        || encode == nullptr || flush == nullptr || close == nullptr)
        return false;

    auto* flags = init();
    setRate (flags, rate);
    setChannels (flags, audio.getNumChannels());
    setBitrate (flags, 192);
    if (initParams (flags) < 0)
        return false;

    const int n = audio.getNumSamples();
    // The buffer allows 1.25·n + 7200 bytes for encoding plus another 7200 for the flush; for
    // 88200 frames, 88200 + 22050 + 14400 = 124650 bytes.
    std::vector<unsigned char> bytes ((size_t) (n + n / 4 + 7200 + 7200));
    // Channel 0 and the last channel go in as left and right; for mono both point at the same
    // data.
    int size = encode (flags, audio.getReadPointer (0), audio.getReadPointer (audio.getNumChannels() - 1), n,
                       bytes.data(), (int) bytes.size());
    // The flush writes the frames still held in the encoder after the last call, into the space
    // left after them.
    size += flush (flags, bytes.data() + size, (int) bytes.size() - size);
    close (flags);
    // size must be positive and the write must succeed for true.
    return size > 0 && file.replaceWithData (bytes.data(), (size_t) size);
}
} // namespace

// MP3 input is decoded by the framework's reader and written as WAV or FLAC,
// like Ogg Vorbis input; in a batch it comes out as WAV.
TEST (RenderOutput, Mp3InputIsWrittenAsWavOrFlac)
{
    Folder folder;
    const auto input = testsignals::speechLike (44100, 2.0, 2);
    if (! writeMp3 (folder ("in.mp3"), input, 44100))
        GTEST_SKIP() << "libmp3lame.so.0 is not installed: no MP3 file to test with";

    // As with Ogg input in the format test, MP3 input becomes 32-bit float in WAV and 24-bit in
    // FLAC.
    for (const auto& [out, bits, isFloat] : { std::tuple ("out.wav", 32, true), std::tuple ("out.flac", 24, false) })
    {
        SCOPED_TRACE (out);
        const auto run = render ({ folder.path ("in.mp3"), folder.path (out), "--json", folder.path ("s.json") });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto written = readAudio (folder (out));
        EXPECT_EQ (written.bits, bits);
        EXPECT_EQ (written.isFloat, isFloat);
        EXPECT_EQ (written.samples.getNumChannels(), 2);
        // The decoder adds its delay and padding: a little more than the input.
        EXPECT_GE (written.samples.getNumSamples(), input.getNumSamples());
        // At most a tenth of a second, 4410 frames, of decoder delay and padding is allowed.
        EXPECT_LE (written.samples.getNumSamples(), input.getNumSamples() + 44100 / 10);
        // A peak above 0.05 shows the decoded audio is not silent.
        EXPECT_GT (written.samples.getMagnitude (0, written.samples.getNumSamples()), 0.05f);
        // A peak reduction over 0.5 dB shows the de-esser acted on the decoded audio.
        EXPECT_GT ((double) readJson (folder ("s.json"))["gainReductionDb"]["peak"], 0.5);
    }

    folder ("batch").createDirectory();
    folder ("in.mp3").copyFileTo (folder ("batch").getChildFile ("episode.mp3"));
    // With -o the format is chosen for each file: the MP3 input comes out as episode.wav.
    const auto run = render ({ folder.path ("batch"), "-o", folder.path ("batch-out"), "--quiet" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (folder ("batch-out").getChildFile ("episode.wav").existsAsFile());

    // Naming an MP3 output fails with exit code 1, since no MP3 writer exists.
    EXPECT_EQ (render ({ folder.path ("in.mp3"), folder.path ("out.mp3") }).exitCode, 1) << "no MP3 writer";
}
