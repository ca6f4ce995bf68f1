#pragma once

#include <juce_core/juce_core.h>

/** An output written to a hidden file beside its target and moved over the
    target only by commit(); dropped unfinished, it leaves the target alone. */
struct PendingFile
{
    explicit PendingFile (const juce::File& target) : temp (target, juce::TemporaryFile::useHiddenFile) {}

    juce::File file() const { return temp.getFile(); }

    /** Writes the whole text to the hidden file; false unless all of it
        arrived (the framework's own text writers do not notice a short write). */
    bool writeText (const juce::String& text)
    {
        juce::FileOutputStream out (file());
        if (! out.openedOk() || ! out.writeText (text, false, false, nullptr))
            return false;
        out.flush();
        return out.getStatus().wasOk() && out.getPosition() == (juce::int64) text.getNumBytesAsUTF8();
    }

    juce::Result commit()
    {
        if (temp.overwriteTargetFileWithTemporary())
            return juce::Result::ok();
        return juce::Result::fail ("cannot move the finished file to '" + temp.getTargetFile().getFullPathName() + "'");
    }

    juce::TemporaryFile temp;
};
