/*
 * Builds the job list for one shard of a batch. Folder inputs are walked recursively for audio
 * files, and plain file inputs are taken as given. All jobs are sorted by name, then by full path.
 * Each job then gets an output path under the output folder, and jobs whose outputs clash are
 * marked with a problem. Only after that is every shardCount-th job kept, so every shard agrees on
 * which input owns a contested output.
 */
#include "tools/render/BatchPlan.h"

#include <algorithm>
#include <map>

juce::StringArray BatchPlan::audioExtensions()
{
    return { ".wav", ".aif", ".aiff", ".flac", ".ogg", ".mp3" };
}

namespace
{
// An explicit format wins. Otherwise .ogg and .mp3 become .wav, and any other input keeps its own
// extension as written, so "B.FLAC" gives ".FLAC".
juce::String outputExtension (const juce::File& input, const juce::String& format)
{
    if (format.isNotEmpty())
        return "." + format;

    // Compressed inputs come out in the lossless format every tool reads.
    const auto e = input.getFileExtension().toLowerCase();
    return e == ".ogg" || e == ".mp3" ? juce::String (".wav") : input.getFileExtension();
}

void walk (const juce::File& folder, const juce::File& outputDir, std::vector<BatchJob>& jobs)
{
    const auto extensions = BatchPlan::audioExtensions();

    // Hidden files include other renders' unfinished outputs; earlier outputs
    // inside the folder are not inputs.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*",
                                                           juce::File::findFiles | juce::File::ignoreHiddenFiles))
    {
        const auto& f = entry.getFile();
        // The extension test ignores case, so "take.WAV" is kept.
        if (f.getFileName().startsWithChar ('.') || ! extensions.contains (f.getFileExtension(), true)
            || f.isAChildOf (outputDir))
            continue;

        jobs.push_back ({ f, {}, f.getRelativePathFrom (folder), {} });
    }
}
} // namespace

std::vector<BatchJob> BatchPlan::make (const RenderOptions& options)
{
    std::vector<BatchJob> jobs;

    for (const auto& in : options.inputs)
    {
        if (in.isDirectory())
            walk (in, options.outputDir, jobs);
        else
            jobs.push_back ({ in, {}, in.getFileName(), {} });
    }

    // Two folders can give the same relative name, so ties are broken by full path; the order then
    // does not depend on the order of the inputs.
    std::stable_sort (jobs.begin(), jobs.end(),
                      [] (const BatchJob& a, const BatchJob& b)
                      {
                          return a.name != b.name ? a.name < b.name
                                                  : a.input.getFullPathName() < b.input.getFullPathName();
                      });

    // Outputs are claimed over all inputs, so two shards never share one.
    std::map<juce::String, juce::String> firstFor; // output path -> the input that claimed it
    for (auto& job : jobs)
    {
        // With no format, the job "sub/take.mp3" becomes outputDir/sub/take.wav.
        job.output = options.outputDir.getChildFile (job.name).withFileExtension (
            outputExtension (job.input, options.outputFormat));

        const auto path = job.output.getFullPathName();
        // The first input in sorted order keeps a contested output. Each later one gets a problem
        // and is reported as failed.
        if (job.output == job.input)
            job.problem = "its output would be the input file itself; choose another -o folder";
        else if (const auto other = firstFor.find (path); other != firstFor.end())
            job.problem = "its output " + path + " is already the output of " + other->second;
        else
            firstFor[path] = job.input.getFullPathName();
    }

    std::vector<BatchJob> shard;
    // shardIndex is 1-based. With shardCount 3 and shardIndex 2, the jobs at 0-based positions 1,
    // 4, 7 and so on are kept.
    for (size_t i = 0; i < jobs.size(); ++i)
        if ((int) (i % (size_t) options.shardCount) == options.shardIndex - 1)
            shard.push_back (std::move (jobs[i]));

    return shard;
}
