/*
 * Checks a target path before any rendering starts. Two files count as the same when their paths
 * match or when both stat calls report the same device and inode. The reason a file cannot be
 * written is found by opening a hidden temporary file beside it. Folder creation counts any folder
 * that exists afterwards as made.
 */
#include "tools/render/OutputFile.h"

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

bool OutputFile::isSameFile (const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;

    // If either stat call fails, for example because the output does not exist yet, the files
    // count as different.
    struct stat sa, sb;
    return stat (a.getFullPathName().toRawUTF8(), &sa) == 0 && stat (b.getFullPathName().toRawUTF8(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

juce::String OutputFile::whyNotWritable (const juce::File& f)
{
    const auto folder = f.getParentDirectory();
    if (f.isDirectory())
        return "it is a folder";
    if (! folder.isDirectory())
        return "folder " + quoted (folder) + " does not exist";
    if (f.existsAsFile() && ! f.hasWriteAccess())
        return "it is read-only";

    // Proves the folder takes new files: the output is written beside it first.
    juce::TemporaryFile probe (f, juce::TemporaryFile::useHiddenFile);
    juce::FileOutputStream stream (probe.getFile());
    if (! stream.openedOk())
        return stream.getStatus().getErrorMessage().trim().toLowerCase();

    return {};
}

bool OutputFile::makeFolder (const juce::File& folder)
{
    std::error_code ignored;
    std::filesystem::create_directories (folder.getFullPathName().toStdString(), ignored);
    return folder.isDirectory();
}
