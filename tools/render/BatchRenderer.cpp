/*
 * Runs a whole batch. run turns the plan into report entries, creates the output folder and
 * refuses up front whatever would fail every file or the summary. It then starts worker threads
 * that take entries through a shared atomic index and render each one with renderOne. Meanwhile
 * the calling thread waits on a condition variable and redraws the progress bar every 100 ms from
 * the atomic counters filesDone and audioMicrosDone, which the workers advance. After the workers
 * join, the report is printed, the JSON summary is written and the exit status is chosen.
 */
#include "tools/render/BatchRenderer.h"

#include "tools/render/Cores.h"
#include "tools/render/Mp3Format.h"
#include "tools/render/OutputFile.h"
#include "tools/render/PendingFile.h"
#include "tools/render/ProgressBar.h"
#include "tools/render/Renderer.h"

#include <condition_variable>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>

namespace
{
// Gives h:mm:ss with the hours unpadded: 3725.4 s rounds to 3725 and gives "1:02:05".
std::string clock (double seconds)
{
    const auto s = juce::roundToInt (seconds);
    const auto text = juce::String (s / 3600) + ":" + juce::String ((s / 60) % 60).paddedLeft ('0', 2) + ":"
                      + juce::String (s % 60).paddedLeft ('0', 2);
    return text.toStdString();
}
} // namespace

BatchRenderer::BatchRenderer (const RenderOptions& o) : options (o)
{
    // A jobs option of zero or less means one job per available core.
    report.jobs = options.jobs > 0 ? options.jobs : defaultJobs();
    report.shardIndex = options.shardIndex;
    report.shardCount = options.shardCount;
}

int BatchRenderer::defaultJobs() { return availableCores(); }

double BatchRenderer::totalAudioSeconds() const
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    formats.registerFormat (createMp3Format(), false);
    double total = 0;
    // Only files that will render count toward the total. An existing output without --overwrite
    // is left out, as renderOne will skip it. An input that no registered reader opens, or that
    // has a sample rate of 0, adds nothing.
    for (const auto& e : report.entries)
        if (e.job.output.exists() && ! options.overwrite)
            continue; // will be skipped
        else if (std::unique_ptr<juce::AudioFormatReader> r (formats.createReaderFor (e.job.input));
            r != nullptr && r->sampleRate > 0)
            total += (double) r->lengthInSamples / r->sampleRate;
    return total;
}

std::string BatchRenderer::progressText (double total, double elapsed) const
{
    const double done = (double) audioMicrosDone.load() * 1e-6;
    std::string text = std::to_string (filesDone.load()) + "/" + std::to_string (report.entries.size()) + " files, "
                       + clock (done) + " of " + clock (total) + " audio";
    // Remaining time scales the elapsed time by the audio still to do per audio done. For example,
    // 30 s elapsed with 60 s of 240 s done gives 30 × 180 / 60 = 90 s left.
    if (done > 0 && total > done)
        text += ", " + clock (elapsed * (total - done) / done) + " left";
    return text;
}

juce::String BatchRenderer::refusalBeforeRendering() const
{
    if (options.presetFile != juce::File())
    {
        // The state read here is thrown away; only whether the preset parses matters.
        juce::ValueTree state;
        if (const auto result = Renderer::readPresetFile (options.presetFile, state); result.failed())
            return result.getErrorMessage();
    }

    if (options.jsonFile != juce::File())
    {
        const auto json = "cannot write the JSON summary " + OutputFile::quoted (options.jsonFile) + ": ";
        if (const auto why = OutputFile::whyNotWritable (options.jsonFile); why.isNotEmpty())
            return json + why;
        if (OutputFile::isSameFile (options.jsonFile, options.presetFile))
            return json + "it is the preset file";
        // This needs the entries already filled, which is why run calls it after building them
        // from the plan.
        for (const auto& e : report.entries)
            if (OutputFile::isSameFile (options.jsonFile, e.job.input) || OutputFile::isSameFile (options.jsonFile, e.job.output))
                return json + "it is one of the audio files";
    }
    return {};
}

int BatchRenderer::run (const std::function<bool()>& interrupted)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();

    // BatchPlan has already cut the list to this shard. The entries keep the plan's sorted order,
    // and the text and JSON reports show them in that order.
    for (auto& job : BatchPlan::make (options))
    {
        report.entries.emplace_back();
        report.entries.back().job = std::move (job);
    }

    // This is also reached when this shard receives no jobs at all.
    if (report.entries.empty())
    {
        std::cerr << "zeri-render: no WAV, AIFF, FLAC, Ogg or MP3 files among the inputs" << std::endl;
        return 1;
    }

    if (! OutputFile::makeFolder (options.outputDir))
    {
        std::cerr << "zeri-render: cannot create the output folder '" << options.outputDir.getFullPathName() << "'"
                  << std::endl;
        return 1;
    }

    // What would fail every file, or only the run's very end, is refused
    // before any audio is read (after the output folder, which may hold the JSON).
    if (auto why = refusalBeforeRendering(); why.isNotEmpty())
    {
        std::cerr << "zeri-render: " << why << std::endl;
        return 1;
    }

    std::optional<ProgressBar> bar;
    double total = 0;
    // The bar is drawn only on a terminal; totalAudioSeconds opens every input, so it is skipped
    // otherwise.
    if (! options.quiet && isatty (STDERR_FILENO))
    {
        bar.emplace();
        total = totalAudioSeconds();
    }

    std::atomic<size_t> next { 0 };
    std::atomic<int> running { 0 };
    std::mutex mutex;
    std::condition_variable finished;
    // Never more threads than files.
    const auto threads = (size_t) juce::jmin (report.jobs, (int) report.entries.size());
    // A file renders on three threads only where the batch leaves it two cores of its own.
    threadedFiles = availableCores() >= 2 * (int) threads;
    std::vector<std::thread> workers;
    // running is set before any worker starts, so the wait below cannot see 0 before the workers
    // have begun.
    running = (int) threads;

    for (size_t t = 0; t < threads; ++t)
        workers.emplace_back (
            [&]
            {
                // next++ hands each index to exactly one thread. Once interrupted, workers stop
                // taking files, and the files left keep their notRendered status.
                for (size_t i; ! interrupted() && (i = next++) < report.entries.size();)
                    renderOne (report.entries[i], interrupted);

                // The decrement happens under the mutex, so the waiting thread cannot check the
                // predicate, miss the notification and then sleep.
                const std::lock_guard<std::mutex> lock (mutex);
                --running;
                finished.notify_all();
            });

    {
        std::unique_lock<std::mutex> lock (mutex);
        // wait_for returns false on each 100 ms timeout while workers remain, and that is when the
        // bar is redrawn. The fraction is clamped to 1 because the total is only an estimate made
        // before rendering.
        while (! finished.wait_for (lock, std::chrono::milliseconds (100), [&] { return running == 0; }))
            if (bar.has_value() && total > 0)
                bar->update (juce::jmin (1.0, (double) audioMicrosDone.load() * 1e-6 / total),
                             progressText (total, (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0));
    }

    for (auto& w : workers)
        w.join();
    bar.reset();

    // Read once after all workers have left.
    report.interrupted = interrupted();
    report.wallSeconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;

    if (options.quiet)
    {
        for (const auto& e : report.entries)
            if (e.status == BatchReport::Status::failed)
                std::cerr << "zeri-render: " << e.job.name << ": " << e.message << std::endl;
    }
    else
        std::cout << report.toText() << std::flush;

    if (options.jsonFile != juce::File())
    {
        PendingFile json (options.jsonFile);
        // Either a failed write or a failed commit is reported. An interrupt still takes
        // precedence and gives exit code 130.
        if (! json.writeText (report.toJson()) || json.commit().failed())
        {
            std::cerr << "zeri-render: cannot write the JSON summary '" << options.jsonFile.getFullPathName() << "'"
                      << std::endl;
            return report.interrupted ? 130 : 1;
        }
    }

    if (report.interrupted)
        return 130;
    return report.count (BatchReport::Status::failed) > 0 ? 1 : 0;
}

void BatchRenderer::renderOne (BatchReport::Entry& entry, const std::function<bool()>& interrupted)
{
    const auto& job = entry.job;
    // notRendered does not advance filesDone, so the file count shown in progress only includes
    // files that reached an outcome.
    const auto finish = [&] (BatchReport::Status s, const juce::String& message = {})
    {
        entry.status = s;
        entry.message = message;
        if (s != BatchReport::Status::notRendered)
            ++filesDone;
    };

    // A planning problem (a clashing output, or an output that is the input itself) fails here
    // before any file is touched.
    if (job.problem.isNotEmpty())
        return finish (BatchReport::Status::failed, job.problem);

    // This is the same test totalAudioSeconds uses, so skipped files were never in the progress
    // total.
    if (job.output.exists() && ! options.overwrite)
        return finish (BatchReport::Status::skipped);

    if (! OutputFile::makeFolder (job.output.getParentDirectory()))
        return finish (BatchReport::Status::failed,
                       "cannot create the folder '" + job.output.getParentDirectory().getFullPathName() + "'");

    // Each file renders with a copy of the batch options, carrying its own input and output. The
    // JSON and plot files are cleared so no single file writes them. Events and labels go beside
    // the output, so out/take.wav gets out/take.events.csv.
    auto one = options;
    one.input = job.input;
    one.output = job.output;
    one.jsonFile = one.plotFile = juce::File();
    if (options.eventsBeside)
        one.eventsFile = job.output.withFileExtension (".events.csv");
    if (options.labelsBeside)
        one.labelsFile = job.output.withFileExtension (".labels.txt");

    const auto started = juce::Time::getMillisecondCounterHiRes();
    Renderer renderer (one, false);
    renderer.setThreaded (threadedFiles);
    if (const auto result = renderer.open(); result.failed())
        return finish (BatchReport::Status::failed, result.getErrorMessage());

    const double seconds = renderer.getSummary().seconds;
    juce::int64 counted = 0; // microseconds of this file already added to the total
    // The callback adds only the difference since its last call, so each file's audio is counted
    // once. For a 10 s file, going from 0.3 to 0.5 adds 2,000,000 µs. Returning false asks the
    // renderer to stop.
    const auto result = renderer.render (
        [&] (double fraction)
        {
            const auto now = (juce::int64) (fraction * seconds * 1e6);
            audioMicrosDone += now - counted;
            counted = now;
            return ! interrupted();
        });

    if (result.failed())
    {
        // Audio from a file that did not finish is taken back out of the progress total.
        audioMicrosDone -= counted;
        // A failure while the interrupt flag is set is treated as the interrupt, so the file is
        // reported as not rendered rather than failed.
        return finish (interrupted() ? BatchReport::Status::notRendered : BatchReport::Status::failed,
                       result.getErrorMessage());
    }

    entry.audioSeconds = seconds;
    entry.renderSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    entry.outputFormat = renderer.getSummary().outputFormat;
    entry.dither = renderer.getSummary().dither;
    entry.notes = renderer.getNotes();
    if (const auto& summary = renderer.getSummary(); summary.hasLoudness)
    {
        entry.hasLoudness = true;
        entry.loudnessIn = summary.loudnessIn;
        entry.loudnessOut = summary.loudnessOut;
        entry.truePeakIn = summary.truePeakIn;
        entry.truePeakOut = summary.truePeakOut;
        const auto text = [] (double v, const char* unit)
        { return std::isfinite (v) ? juce::String (v, 1) + " " + unit : juce::String ("silent"); };
        entry.notes.add ("loudness " + text (summary.loudnessIn, "LUFS") + " -> " + text (summary.loudnessOut, "LUFS")
                         + ", true peak " + text (summary.truePeakIn, "dBTP") + " -> "
                         + text (summary.truePeakOut, "dBTP"));
    }
    if (const auto& summary = renderer.getSummary(); summary.thresholdAuto)
    {
        entry.thresholdAuto = true;
        entry.thresholdDb = summary.autoThreshold;
        // The auto-threshold note goes first among the notes, and only when autoFallback is empty.
        if (summary.autoFallback.isEmpty())
            entry.notes.insert (0, "threshold auto: " + juce::String (summary.autoThreshold, 1) + " dB (IN's loudness "
                                       + juce::String (summary.autoLoudness, 1) + " LUFS)");
    }
    finish (BatchReport::Status::rendered);
}
