// Renderer: what is checked before anything is read or written.

#include "tools/render/Renderer.h"

#include "plugin/base/StateXml.h"
#include "tools/render/OutputFile.h"

namespace
{
/** The bit depth OUT can hold nearest to the input's; 32 means float for WAV. */
int bitsFor (juce::AudioFormat& format, const juce::AudioFormatReader& in)
{
    // Float input asks for 32, which the WAV format's list of depths treats as float, and integer
    // input asks for its own depth.
    const auto possible = format.getPossibleBitDepths();
    const int wanted = in.usesFloatingPointData ? 32 : (int) in.bitsPerSample;

    if (possible.contains (wanted))
        return wanted;

    // When the wanted depth is not listed, a depth above the last listed one becomes the last one
    // and any other becomes the first. With possible depths {16, 24}, for instance, a wanted 32
    // gives 24 and a wanted 8 gives 16.
    return wanted > possible.getLast() ? possible.getLast() : possible.getFirst();
}
} // namespace

bool Renderer::isUncompressed (const juce::AudioFormatReader& r)
{
    // Matches only the start of the reader's format name, so any format whose name begins with WAV
    // or AIFF counts.
    return r.getFormatName().startsWith ("WAV") || r.getFormatName().startsWith ("AIFF");
}

// Returns at the first failing check, with a message that names the file. Members such as reader,
// presetState and outputFormat are set as the checks pass, so a failed open may leave some of them
// filled.
juce::Result Renderer::open()
{
    const auto& in = options.input;

    // This comes before the existence test because existsAsFile is false for a folder, which would
    // otherwise give the vaguer "no such file".
    if (in.isDirectory())
        return juce::Result::fail (OutputFile::quoted (in) + " is a folder, not an audio file");
    if (! in.existsAsFile())
        return juce::Result::fail ("cannot read " + OutputFile::quoted (in) + ": no such file");
    // The stream is opened only to learn why an existing file cannot be read, and it closes at the
    // end of this if statement.
    if (juce::FileInputStream stream (in); ! stream.openedOk())
        return juce::Result::fail ("cannot read " + OutputFile::quoted (in) + ": "
                                   + stream.getStatus().getErrorMessage().trim().toLowerCase());

    // An empty file gets its own message here instead of the generic unreadable one below.
    if (in.getSize() == 0)
        return juce::Result::fail (OutputFile::quoted (in) + " is empty");

    reader.reset (formats.createReaderFor (in));
    if (reader == nullptr || reader->sampleRate <= 0 || reader->numChannels == 0)
        return juce::Result::fail (OutputFile::quoted (in) + " is not a readable WAV, AIFF, FLAC, Ogg Vorbis or MP3 file (unsupported or corrupt)");
    if (reader->numChannels > 2)
        return juce::Result::fail (OutputFile::quoted (in) + " has " + juce::String (reader->numChannels)
                                   + " channels; only mono and stereo files can be rendered");
    if (reader->lengthInSamples <= 0)
        return juce::Result::fail (OutputFile::quoted (in) + " holds no audio");

    // An uncompressed file cut short still announces its full length; JUCE
    // would read silence for the missing part.
    if (isUncompressed (*reader))
    {
        // This is the number of sample bytes the header promises. For example, 48000 frames of
        // 24-bit stereo give 48000 × 2 × 3 = 288000 bytes, and a file smaller than that on disk is
        // rejected. The multiplication is done in int64.
        const auto bytes = reader->lengthInSamples * reader->numChannels * (juce::int64) (reader->bitsPerSample / 8);
        if (in.getSize() < bytes)
            return juce::Result::fail (OutputFile::quoted (in) + " is truncated: it holds less audio than its header announces");
    }

    // A default File means no preset was given, and presetState then stays empty.
    if (options.presetFile != juce::File())
        if (auto result = readPresetFile (options.presetFile, presetState); result.failed())
            return result;

    // The output format is chosen from the extension alone.
    outputFormat = formats.findFormatForFileExtension (options.output.getFileExtension());
    // Ogg Vorbis and MP3 are refused as outputs even when the manager finds a format for them, as
    // is any format that cannot do stereo or lists no bit depths.
    if (outputFormat == nullptr || ! outputFormat->canDoStereo() || outputFormat->getPossibleBitDepths().isEmpty()
        || dynamic_cast<juce::OggVorbisAudioFormat*> (outputFormat) != nullptr
        || options.output.hasFileExtension ("mp3"))
        return juce::Result::fail ("cannot write " + OutputFile::quoted (options.output)
                                   + ": its extension must name the format (.wav, .aif, .aiff or .flac)");

    // This runs after the format check, so an unsupported extension is reported before any clash
    // between files.
    if (auto result = checkOutputs(); result.failed())
        return result;

    // The summary is filled only once every input and output check has passed.
    summary.inputName = in.getFileName();
    summary.outputName = options.output.getFileName();
    summary.seconds = (double) reader->lengthInSamples / reader->sampleRate;
    summary.channels = (int) reader->numChannels;
    summary.sampleRate = reader->sampleRate;
    summary.blockSize = options.blockSize;

    // chooseDepth needs both outputFormat and reader, which is why it comes after them.
    if (auto result = chooseDepth(); result.failed())
        return result;

    // Each format's writer takes the keys its own reader gives.
    if (reader->getFormatName() == outputFormat->getFormatName())
        metadata = reader->metadataValues;
    else if (reader->metadataValues.size() > 0)
        notes.add ("note: the metadata of " + OutputFile::quoted (in) + " is not carried over into another format");

    return juce::Result::ok();
}

// On a parse failure, state is still overwritten, with the invalid tree that fromFile returns, and
// `why` carries its reason.
juce::Result Renderer::readPresetFile (const juce::File& file, juce::ValueTree& state)
{
    if (! file.existsAsFile())
        return juce::Result::fail ("cannot read preset file " + OutputFile::quoted (file) + ": no such file");

    juce::String why;
    state = stateXml::fromFile (file, &why);
    if (! state.isValid())
        return juce::Result::fail (OutputFile::quoted (file) + " is not a preset file: " + why);
    return juce::Result::ok();
}

juce::Result Renderer::chooseDepth()
{
    // Keeps the first word of the format name, e.g. "WAV" from "WAV file", for comparisons and
    // messages.
    const auto name = outputFormat->getFormatName().upToFirstOccurrenceOf (" ", false, false);
    const bool isWav = name == "WAV";
    const bool inFloat = reader->usesFloatingPointData;

    // Only an explicit --bits 32 is refused here. A 32 chosen by bitsFor comes from the format's
    // own list.
    if (options.bits == 32 && ! isWav)
        return juce::Result::fail ("cannot write " + OutputFile::quoted (options.output) + ": " + name
                                   + " holds no 32-bit float; choose --bits 16 or 24, or a .wav output");

    // A bits value of 0 means the depth follows the input through bitsFor.
    outputBits = options.bits != 0 ? options.bits : bitsFor (*outputFormat, *reader);
    outputFloat = outputBits == 32 && isWav;
    // Dither applies only to integer output. Float output gets none even when it was asked for.
    const bool dithered = options.dither && ! outputFloat;
    summary.outputFormat = juce::String (outputBits) + "-bit " + (outputFloat ? "float " : "") + name;
    summary.dither = dithered ? "tpdf" : "none";

    // The note below is given only when the depth was chosen automatically, the input is WAV, AIFF
    // or FLAC, and the depth or float-ness changed. For example, a 32-bit float WAV written to a
    // FLAC with depths {16, 24} gets 24 bits and a note saying so.
    const bool lossy = ! isUncompressed (*reader) && ! reader->getFormatName().startsWith ("FLAC");
    if (options.bits == 0 && ! lossy && (outputBits != (int) reader->bitsPerSample || outputFloat != inFloat))
        notes.add ("note: " + name + " has no " + juce::String (reader->bitsPerSample) + "-bit "
                   + (inFloat ? "float " : "integer ") + "format here; writing " + summary.outputFormat);

    return juce::Result::ok();
}

juce::Result Renderer::checkOutputs() const
{
    // The order fixes the names in messages: a clash is reported against the earlier entry.
    const std::vector<std::pair<juce::File, juce::String>> outputs{ { options.output, "output" },
                                                                    { options.plotFile, "plot" },
                                                                    { options.jsonFile, "JSON summary" },
                                                                    { options.eventsFile, "events file" },
                                                                    { options.labelsFile, "labels file" } };

    for (size_t i = 0; i < outputs.size(); ++i)
    {
        const auto& [file, what] = outputs[i];
        // Outputs that were not asked for are skipped.
        if (file == juce::File())
            continue;

        if (OutputFile::isSameFile (file, options.input))
            return juce::Result::fail ("the " + what + " " + OutputFile::quoted (file) + " is the input file; choose another name");
        if (options.presetFile != juce::File() && OutputFile::isSameFile (file, options.presetFile))
            return juce::Result::fail ("the " + what + " " + OutputFile::quoted (file)
                                       + " is the preset file; choose another name");

        // Comparing only with earlier entries checks each pair once.
        for (size_t j = 0; j < i; ++j)
            if (outputs[j].first != juce::File() && OutputFile::isSameFile (file, outputs[j].first))
                return juce::Result::fail ("the " + what + " and the " + outputs[j].second + " are both "
                                           + OutputFile::quoted (file));

        // whyNotWritable returns an empty string when the file can be written.
        if (const auto why = OutputFile::whyNotWritable (file); why.isNotEmpty())
            return juce::Result::fail ("cannot write " + OutputFile::quoted (file) + ": " + why);
    }

    return juce::Result::ok();
}

