/*
 * Renders one input file through the plugin's processor into one output file and fills a
 * RenderSummary on the way. render() drives everything: it builds a processor under a lock shared
 * by all threads, may first run chooseThreshold over the whole input, and sets up meters and an
 * events map. It then runs process() as a three-stage chunk pipeline (read and measure IN, signal
 * path, measure OUT and write). After that, finishFile checks the written file, and render()
 * writes the plot, events and JSON. The reader, outputFormat, outputBits and metadata members must
 * be set before render() is called.
 */
#include "tools/render/Renderer.h"

#include "plugin/PluginProcessor.h"
#include "tools/render/AutoThreshold.h"
#include "tools/render/ChunkReader.h"
#include "tools/render/ChunkWriter.h"
#include "tools/render/Cores.h"
#include "tools/render/EventMap.h"
#include "tools/render/FlacTags.h"
#include "tools/render/FloatWavHeader.h"
#include "tools/render/InputMemory.h"
#include "tools/render/LoudnessMeter.h"
#include "tools/render/Mp3Format.h"
#include "tools/render/OutputFile.h"
#include "tools/render/PendingFile.h"
#include "tools/render/RenderMeters.h"
#include "tools/render/SignalStage.h"

#include <mutex>

namespace
{
// Creating and destroying processors touches JUCE's shared objects (timers,
// singletons), which the render threads of a batch must not do at once.
std::mutex processorLifetime;

/** Frames read, processed and written at a time: large enough that I/O calls
    and format conversions cost little per sample, a whole number of host
    blocks so the processor sees the same blocks as a host would send. */
int chunkFrames (int blockSize) { return blockSize * juce::jmax (1, 32768 / blockSize); }

} // namespace

// threaded is handed to every pipeline run and is false with fewer than two cores; WAV is
// registered as the default format.
Renderer::Renderer (const RenderOptions& o, bool m) : options (o), measure (m), threaded (availableCores() >= 2)
{
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
    formats.registerFormat (new juce::OggVorbisAudioFormat(), false);
    formats.registerFormat (createMp3Format(), false);
}

Renderer::~Renderer() = default;

// Builds the processor for the current reader: a one-channel file gets a mono layout, any other
// count stereo. A preset is restored first, so explicit --<id> values, given in real units and
// converted to the parameter's 0-1 range, override it. Non-realtime mode is set before
// prepareToPlay. The caller must destroy the result under processorLifetime too, as render() does.
std::unique_ptr<ZeriZaRirodAudioProcessor> Renderer::createProcessor() const
{
    const std::lock_guard<std::mutex> lock (processorLifetime);
    auto p = std::make_unique<ZeriZaRirodAudioProcessor>();

    const auto set = reader->numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    p->setBusesLayout (layout);

    if (presetState.isValid())
        p->restoreFullState (presetState, false);

    for (const auto& [param, value] : options.values)
    {
        auto* parameter = p->parameters.getParameter (params::id (param));
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    p->setNonRealtime (true);
    p->setRateAndBufferSizeDetails (reader->sampleRate, options.blockSize);
    p->prepareToPlay (reader->sampleRate, options.blockSize);
    return p;
}

juce::Result Renderer::render (const std::function<bool (double)>& progress)
{
    const auto startTime = juce::Time::getMillisecondCounterHiRes();
    const int numChannels = (int) reader->numChannels;
    const double rate = reader->sampleRate;
    const auto length = reader->lengthInSamples;

    // Destroyed under the same lock as they were made, whatever way render() ends.
    const auto release = [] (ZeriZaRirodAudioProcessor* p)
    {
        const std::lock_guard<std::mutex> lock (processorLifetime);
        delete p;
    };
    std::unique_ptr<ZeriZaRirodAudioProcessor, decltype (release)> processor (createProcessor().release(), release);

    // One pipeline serves both the threshold pass and the render. Block 512 gives 64 blocks =
    // 32768 frames, block 1000 gives 32000, and block 65536 gives one block, since the multiplier
    // never drops below 1.
    ChunkPipeline pipeline (numChannels, chunkFrames (options.blockSize), length);
    std::unique_ptr<InputMemory> memory;
    // Memory is used only for compressed input whose floats fit memoryLimit, e.g. 10 minutes of 48
    // kHz stereo needs 4 × 2 × 28,800,000 = 230,400,000 bytes; when the allocation comes back
    // empty the input is decoded again.
    if (options.thresholdAuto)
    {
        // Reading a WAV or AIFF file again is a copy from the page cache: no
        // dearer than fresh memory for its floats, and far cheaper when the
        // kernel has no huge pages at hand.
        if (! isUncompressed (*reader) && (juce::int64) sizeof (float) * numChannels * length <= memoryLimit)
            if (memory = std::make_unique<InputMemory> (numChannels, length); memory->isEmpty())
                memory.reset();
        // Runs before the settings are copied into the summary, so the summary lists the threshold
        // that was chosen.
        if (auto result = chooseThreshold (*processor, pipeline, memory.get(), progress); result.failed())
            return result;
    }

    // Read back from the processor, so the values combine the preset, the explicit options and the
    // auto threshold.
    for (auto p : params::all())
        summary.settings.emplace_back (p, processor->parameters.getRawParameterValue (params::id (p))->load());

    const auto value = [&] (Param p) { return processor->parameters.getRawParameterValue (params::id (p))->load(); };

    // Made only when an events or labels file is named; the join gap goes in as seconds, e.g. 50
    // ms becomes 0.05.
    std::unique_ptr<EventMap> events;
    if (options.eventsFile != juce::File() || options.labelsFile != juce::File())
        events = std::make_unique<EventMap> (rate, options.eventAboveDb, options.eventJoinMs / 1000.0);

    std::unique_ptr<RenderMeters> meters;
    // Meters serve both the summary and the events, whose map is fed by the reduction meter's
    // cells through the listener. Focus is scaled by 0.01 for the band edges, e.g. 50 becomes 0.5.
    if (measure || events != nullptr)
    {
        ReductionMeter::CellListener cells;
        if (events != nullptr)
            cells = [&events] (juce::int64 start, int n, float db) { events->addCell (start, n, db); };
        meters = std::make_unique<RenderMeters> (rate, numChannels,
                                           DeEsser::bandEdges (value (Param::frequency), 0.01f * value (Param::focus)),
                                           length, std::move (cells));
        summary.bandLowHz = meters->bands.lowHz();
        summary.bandHighHz = meters->bands.highHz();
    }

    // loudness[0] measures IN and loudness[1] OUT.
    if (measuresLoudness())
    {
        if (firstPassLoudness == nullptr) // IN's is known from --threshold auto's pass otherwise
            loudness[0] = std::make_unique<LoudnessMeter> (rate, numChannels, true);
        loudness[1] = std::make_unique<LoudnessMeter> (rate, numChannels, true);
    }

    // Audio goes to the pending file's path, and commit() comes only at the end, so any failed
    // step returns before the output is committed.
    PendingFile audioFile (options.output);
    auto stream = std::make_unique<juce::FileOutputStream> (audioFile.file(), 1 << 16);
    if (! stream->openedOk())
        return juce::Result::fail ("cannot write " + OutputFile::quoted (options.output) + ": "
                                   + stream->getStatus().getErrorMessage().trim().toLowerCase());

    std::unique_ptr<juce::AudioFormatWriter> writer (
        outputFormat->createWriterFor (stream.get(), rate, (unsigned int) numChannels, outputBits, metadata, 0));
    if (writer == nullptr)
        return juce::Result::fail ("cannot write " + OutputFile::quoted (options.output) + " as " + summary.outputFormat);
    // JUCE's writer owns the stream only once it was created, so ownership is given up only now;
    // on the failure return above the unique_ptr still deletes the stream.
    stream.release();

    if (auto result = process (*processor, pipeline, memory.get(), *writer, meters.get(), progress); result.failed())
        return result;

    writer.reset(); // completes the file's header

    // Runs after the writer is destroyed, because it reopens the finished file.
    if (auto result = finishFile (audioFile.file()); result.failed())
        return result;

    // Covers the threshold pass, the render, the write and the check; the 1e-6 s floor keeps a
    // near-instant render from dividing by zero.
    summary.speed =
        summary.seconds / juce::jmax (1e-6, (juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0);

    std::vector<std::unique_ptr<PendingFile>> extras;

    if (loudness[1] != nullptr)
    {
        // IN's meter is either the one built in render() or the one taken from the threshold pass,
        // whichever exists.
        auto& in = loudness[0] != nullptr ? *loudness[0] : *firstPassLoudness;
        in.finish();
        loudness[1]->finish();
        summary.hasLoudness = true;
        summary.loudnessIn = in.integratedLufs();
        summary.loudnessOut = loudness[1]->integratedLufs();
        summary.truePeakIn = in.truePeakDbtp();
        summary.truePeakOut = loudness[1]->truePeakDbtp();
    }

    if (meters != nullptr)
    {
        meters->reduction.flush();
        summary.peakReductionDb = meters->reduction.peakDb();
        summary.meanReductionDb = meters->reduction.meanDb();
        using Side = BandEnergyMeter::Side;
        summary.bandBeforeDb = meters->bands.bandDb (Side::input);
        summary.bandAfterDb = meters->bands.bandDb (Side::output);
        summary.belowBeforeDb = meters->bands.belowDb (Side::input);
        summary.belowAfterDb = meters->bands.belowDb (Side::output);
    }

    // A plot needs meters, which exist only when measuring or mapping events; its title puts five
    // main settings after the input name.
    if (options.plotFile != juce::File() && meters != nullptr)
    {
        const auto title =
            summary.inputName + "  |  "
            + summary.settingsText ({ Param::threshold, Param::amount, Param::frequency, Param::focus, Param::range });
        const auto image = meters->plot.draw (title, value (Param::range));

        extras.push_back (std::make_unique<PendingFile> (options.plotFile));
        juce::FileOutputStream out (extras.back()->file());
        // The comma operator flushes the stream before its status is read, so a failure that shows
        // only on flush is still caught.
        if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out)
            || (out.flush(), out.getStatus().failed()))
            return juce::Result::fail ("cannot write the plot " + OutputFile::quoted (options.plotFile));
    }

    if (events != nullptr)
    {
        events->finish();
        summary.events = (int) events->events().size();
        summary.eventAboveDb = options.eventAboveDb;
        summary.eventJoinMs = options.eventJoinMs;
        // Handles the CSV and the label track alike, skipping whichever has no file; both texts
        // are built even when one is skipped.
        for (const auto& [file, text] : { std::pair (options.eventsFile, events->toCsv()),
                                          std::pair (options.labelsFile, events->toLabels()) })
        {
            if (file == juce::File())
                continue;
            extras.push_back (std::make_unique<PendingFile> (file));
            if (! extras.back()->writeText (text))
                return juce::Result::fail ("cannot write " + OutputFile::quoted (file));
        }
    }

    // Written after loudness, meters, events and speed are in the summary, so the JSON holds them
    // all.
    if (options.jsonFile != juce::File())
    {
        extras.push_back (std::make_unique<PendingFile> (options.jsonFile));
        if (! extras.back()->writeText (summary.toJson()))
            return juce::Result::fail ("cannot write the JSON summary " + OutputFile::quoted (options.jsonFile));
    }

    // The audio is committed before any extra; if one extra fails, the extras before it stay
    // committed and the later ones do not.
    if (auto result = audioFile.commit(); result.failed())
        return result;

    for (auto& f : extras)
        if (auto result = f->commit(); result.failed())
            return result;

    return juce::Result::ok();
}

// In a batch only --loudness asks for loudness; for one file it is measured when measuring at all
// and either the text is shown or a JSON file is named.
bool Renderer::measuresLoudness() const
{
    return options.isBatch() ? options.loudness : measure && (! options.quiet || options.jsonFile != juce::File());
}

// Reads from the in-memory copy when one was filled, and otherwise decodes the file again.
juce::Result Renderer::process (ZeriZaRirodAudioProcessor& processor, ChunkPipeline& pipeline,
                                const InputMemory* memory, juce::AudioFormatWriter& writer, RenderMeters* meters,
                                const std::function<bool (double)>& progress)
{
    const int numChannels = (int) reader->numChannels;
    const auto length = reader->lengthInSamples;
    const int chunk = chunkFrames (options.blockSize);

    ChunkReader fromFile (options.input, *reader);
    const auto read = memory != nullptr ? ChunkReader::fromMemory (*memory) : ChunkPipeline::Stage (std::ref (fromFile));
    SignalStage signal (processor, options.blockSize, numChannels, chunk, { meters, options.plotFile != juce::File() });
    ChunkWriter write (writer, options.output, outputFloat, outputBits, options.dither, numChannels, chunk);

    // IN's loudness is measured as it is read and OUT's as it is written: the
    // signal path's thread has the most to do, the other two time to spare.
    auto* const loudnessIn = loudness[0].get();
    auto* const loudnessOut = loudness[1].get();
    const ChunkPipeline::Stage readAndMeasure = [&read, loudnessIn] (ChunkPipeline::Chunk& c)
    {
        auto result = read (c);
        if (loudnessIn != nullptr && result.wasOk())
            loudnessIn->add (c.audio(), c.n);
        return result;
    };
    const ChunkPipeline::Stage measureAndWrite = [&write, loudnessOut] (ChunkPipeline::Chunk& c)
    {
        if (loudnessOut != nullptr)
            loudnessOut->add (c.audio(), c.n);
        return write (c);
    };

    // The middle stage runs the processor and reports the fraction of frames done, e.g. a chunk at
    // 32768 with 32768 frames in a 131072-frame file reports 0.5; a false return from progress
    // ends the render with a failure.
    const auto result = pipeline.run (
        threaded, readAndMeasure,
        [&] (ChunkPipeline::Chunk& c)
        {
            signal (c);
            if (progress != nullptr && ! progress ((double) (c.pos + c.n) / (double) length))
                return juce::Result::fail ("interrupted; nothing was written");
            return juce::Result::ok();
        },
        measureAndWrite);

    summary.clippedSamples += write.clippedSamples();
    return result;
}

// Three checks share one disk-full message: float WAV headers are extended to the input's length,
// FLAC-to-FLAC copies the input's tags, and the written file must reopen with exactly the input's
// frame count.
juce::Result Renderer::finishFile (const juce::File& written)
{
    const auto failed = juce::Result::fail ("writing " + OutputFile::quoted (options.output) + " failed (is the disk full?)");

    if (outputFloat && ! FloatWavHeader::extend (written, reader->lengthInSamples))
        return failed;

    const auto isFlac = [] (const juce::String& formatName) { return formatName.startsWith ("FLAC"); };
    if (isFlac (reader->getFormatName()) && isFlac (outputFormat->getFormatName())
        && ! FlacTags::copy (options.input, written))
        return failed;

    // A header that failed to go out would leave a file that reads short.
    if (std::unique_ptr<juce::AudioFormatReader> check (formats.createReaderFor (written));
        check == nullptr || check->lengthInSamples != reader->lengthInSamples)
        return failed;

    return juce::Result::ok();
}

// A first pass over the whole input that feeds every chunk to AutoThreshold and writes nothing, so
// the pipeline's third stage is null.
juce::Result Renderer::chooseThreshold (ZeriZaRirodAudioProcessor& processor, ChunkPipeline& pipeline,
                                        InputMemory* memory, const std::function<bool (double)>& progress)
{
    // The same band edges as the render's meters.
    const auto value = [&] (Param p) { return processor.parameters.getRawParameterValue (params::id (p))->load(); };
    // With its true peak when the summary shows IN's, which then needs no second measurement.
    AutoThreshold level (reader->sampleRate, (int) reader->numChannels,
                         DeEsser::bandEdges (value (Param::frequency), 0.01f * value (Param::focus)), measuresLoudness());
    // Handed the InputMemory that process() later reads from.
    ChunkReader read (options.input, *reader, memory);

    const auto result = pipeline.run (
        threaded, std::ref (read),
        [&] (ChunkPipeline::Chunk& c)
        {
            level.add (c.audio(), c.n);
            // Progress stays at 0 through this pass, but the caller can still interrupt it.
            if (progress != nullptr && ! progress (0.0))
                return juce::Result::fail ("interrupted; nothing was written");
            return juce::Result::ok();
        },
        nullptr);
    if (result.failed())
        return result;

    // choose() gets the offset and the parameter's current threshold, and fills summary and notes.
    const auto t = level.choose (options.thresholdOffset, value (Param::threshold), summary, notes);
    // Kept only when IN's loudness is wanted, so render() builds no second IN meter.
    if (measuresLoudness())
        firstPassLoudness = level.takeLoudness();

    // Set as a host would before playing: prepareToPlay starts the signal path afresh at it.
    auto* threshold = processor.parameters.getParameter (params::id (Param::threshold));
    threshold->setValueNotifyingHost (threshold->convertTo0to1 ((float) t));
    summary.autoThreshold = value (Param::threshold); // as the parameter holds it
    processor.prepareToPlay (reader->sampleRate, options.blockSize);
    return juce::Result::ok();
}
