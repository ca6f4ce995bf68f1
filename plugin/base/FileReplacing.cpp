#include "plugin/base/FileReplacing.h"

bool writeReplacing (const juce::XmlElement& xml, const juce::File& target)
{
    juce::MemoryOutputStream text;
    xml.writeTo (text);

    const auto tempName = "." + target.getFileName() + "." + juce::String::toHexString (juce::Random().nextInt());
    const auto tempFile = target.getParentDirectory().getNonexistentChildFile (tempName, ".tmp", false);
    const juce::TemporaryFile temp (target, tempFile);

    {
        juce::FileOutputStream out (tempFile);

        if (! out.openedOk() || ! out.write (text.getData(), text.getDataSize()))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    // A short write (a full disk, a file size limit) is not always reported as
    // an error by the stream, so the length is checked before the swap.
    if (tempFile.getSize() != (juce::int64) text.getDataSize())
        return false;

    return temp.overwriteTargetFileWithTemporary();
}
