#pragma once

#include "tools/render/BatchReport.h"

#include <atomic>
#include <functional>

/** Renders every file of a batch with the same settings on several threads,
    one file per thread at a time. A file that fails is reported and leaves
    nothing; the others go on. */
class BatchRenderer
{
public:
    explicit BatchRenderer (const RenderOptions& options);

    /** Renders, prints the report, and returns the exit status: 0, 1 when
        some file failed, 130 when `interrupted` turned true. */
    int run (const std::function<bool()>& interrupted);

    static int defaultJobs();

private:
    void renderOne (BatchReport::Entry& entry, const std::function<bool()>& interrupted);
    double totalAudioSeconds() const;
    /** Why the run cannot start (a bad preset file, a JSON summary that cannot be written), or empty. */
    juce::String refusalBeforeRendering() const;
    std::string progressText (double total, double elapsed) const;

    RenderOptions options;
    BatchReport report;
    bool threadedFiles = false;
    std::atomic<int> filesDone { 0 };
    std::atomic<juce::int64> audioMicrosDone { 0 };
};
