/*
 * Helpers for tests that run the zeri-render executable at ZERI_RENDER_PATH. render starts it with
 * the given arguments and returns its exit code and combined output. A Folder gives each test a
 * temporary directory whose files the helpers write, read and inspect; the files vanish with it.
 * The other helpers compare audio, parse the JSON summary, ask sox and soxi for complaints and
 * list unexpected leftovers.
 */
#pragma once

// Runs the built zeri-render and reads what it wrote: shared by the renderer's test files.

#include "TemporaryHome.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace renderfixture
{
struct Run
{
    int exitCode;
    juce::String output; // standard output and error together
};

inline Run render (const juce::StringArray& args)
{
    juce::ChildProcess child;
    juce::StringArray command{ ZERI_RENDER_PATH };
    command.addArray (args);
    // EXPECT rather than ASSERT lets the test go on and report the exit code and output as well.
    EXPECT_TRUE (child.start (command));
    // Reads until the process's streams close, then waits up to 60 s for it to exit.
    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (60000);
    return { (int) child.getExitCode(), output };
}

/** A fresh folder per test, removed afterwards. */
struct Folder
{
    // Files handed out by operator() and path stop existing once the Folder goes out of scope.
    ~Folder() { dir.deleteRecursively(); }

    juce::File operator() (const juce::String& name) const { return dir.getChildFile (name); }
    juce::String path (const juce::String& name) const { return dir.getChildFile (name).getFullPathName(); }

    juce::File dir = createTemporaryFolder ("zeri-render-test");
};

inline void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& audio, int bits = 32, double rate = 48000,
                        const juce::StringPairArray& metadata = {})
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    ASSERT_NE (format, nullptr);
    // Removes any earlier file first, so the stream starts on an empty file rather than adding to
    // an old one.
    file.deleteFile();
    auto* stream = new juce::FileOutputStream (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream, rate, (unsigned int) audio.getNumChannels(), bits, metadata, 0));
    // A failed ASSERT here returns from this helper only; the caller carries on with the test
    // already marked failed.
    ASSERT_NE (writer, nullptr);
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

struct Audio
{
    juce::AudioBuffer<float> samples;
    int bits = 0;
    bool isFloat = false;
};

inline Audio readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};

    Audio a;
    a.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&a.samples, 0, a.samples.getNumSamples(), 0, true, true);
    a.bits = (int) reader->bitsPerSample;
    a.isFloat = reader->usesFloatingPointData;
    return a;
}

inline float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return std::numeric_limits<float>::infinity();

    float d = 0;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            const auto diff = std::abs (a.getSample (ch, i) - b.getSample (ch, i));
            // NaN fails every comparison, so it lands here and becomes infinity; after that no
            // finite difference can replace it.
            if (! (diff <= d)) // a NaN counts as the largest difference
                d = std::isnan (diff) ? std::numeric_limits<float>::infinity() : diff;
        }
    return d;
}

/** What sox and soxi say about a file beyond reading it: empty when both read
    it without a warning. */
inline juce::String strictReaderComplaints (const juce::File& file)
{
    juce::String said;
    for (const juce::StringArray& command : { juce::StringArray{ "soxi", file.getFullPathName() },
                                             juce::StringArray{ "sox", file.getFullPathName(), "-n", "stat" } })
    {
        juce::ChildProcess child;
        if (! child.start (command))
            return "cannot run " + command[0];
        const auto output = child.readAllProcessOutput();
        child.waitForProcessToFinish (60000);
        // A nonzero exit or any WARN or FAIL in the output records that tool's output.
        if (child.getExitCode() != 0 || output.contains ("WARN") || output.contains ("FAIL"))
            said << command[0] << ": " << output;
    }
    return said;
}

inline juce::var readJson (const juce::File& f) { return juce::JSON::parse (f.loadFileAsString()); }

/** Files in the folder other than the ones a test made itself. */
inline juce::StringArray strayFiles (const Folder& folder, const juce::StringArray& expected)
{
    juce::StringArray stray;
    for (const auto& f :
         folder.dir.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false))
        if (! expected.contains (f.getFileName()))
            stray.add (f.getFileName());
    // Hidden files never count as expected: the first listing skips them, and this one adds every
    // file whose name starts with a dot.
    for (const auto& f : folder.dir.findChildFiles (juce::File::findFiles, false, ".*"))
        stray.add (f.getFileName());
    return stray;
}
} // namespace renderfixture

using namespace renderfixture;
