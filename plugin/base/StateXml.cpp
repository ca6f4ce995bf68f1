#include "plugin/base/StateXml.h"

namespace
{
/** Skips past `terminator`; false when the text ends first. */
bool skipPast (juce::String::CharPointerType& p, const char* terminator)
{
    const auto at = p.indexOf (juce::CharPointer_ASCII (terminator));

    if (at < 0)
        return false;

    p += at + (int) std::strlen (terminator);
    return true;
}

/** True when no element lies deeper than maxNesting. Comments, CDATA and
    quoted attribute values are skipped, so markup hidden in them is not
    counted and cannot hide real nesting either. */
bool nestingIsShallow (const juce::String& text)
{
    int depth = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        if (p.getAndAdvance() != '<')
            continue;

        if (p.compareUpTo (juce::CharPointer_ASCII ("!--"), 3) == 0)
        {
            if (! skipPast (p, "-->"))
                return true;
        }
        else if (p.compareUpTo (juce::CharPointer_ASCII ("![CDATA["), 8) == 0)
        {
            if (! skipPast (p, "]]>"))
                return true;
        }
        else if (*p == '/')
        {
            --depth;
        }
        else if (*p != '?' && *p != '!')
        {
            if (++depth > stateXml::maxNesting)
                return false;

            juce::juce_wchar quote = 0, previous = 0;

            while (! p.isEmpty())
            {
                const auto c = p.getAndAdvance();

                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '>')
                {
                    if (previous == '/')
                        --depth;
                    break;
                }
                previous = c;
            }
        }
    }
    return true;
}

/** True when "<?" occurs anywhere but at the start, where the XML declaration
    goes. The framework's parser loops for ever on a processing instruction
    followed by text inside an element ("<a><?x?>b</a>"); we never write one. */
bool hasInnerProcessingInstruction (const juce::String& text)
{
    const auto start = text.trimStart();
    return start.indexOf (start.startsWith ("<?") ? 2 : 0, "<?") >= 0;
}

struct Counts
{
    int elements = 0, attributes = 0;
};

/** Recurses no deeper than the nesting already checked. */
void count (const juce::XmlElement& element, Counts& counts)
{
    ++counts.elements;
    counts.attributes += element.getNumAttributes();

    for (const auto* child : element.getChildIterator())
        if (! child->isTextElement())
            count (*child, counts);
}

/** Why a parsed document is not a state of ours, or empty when it is one. */
juce::String whyNotAState (const juce::XmlElement& xml)
{
    if (! xml.hasTagName (stateXml::stateType.toString()))
        return "its top element is <" + xml.getTagName() + ">, not <" + stateXml::stateType.toString() + ">";

    Counts counts;
    count (xml, counts);

    if (counts.elements > stateXml::maxElements)
        return "it has more than " + juce::String (stateXml::maxElements) + " elements";

    if (counts.attributes > stateXml::maxAttributes)
        return "it has more than " + juce::String (stateXml::maxAttributes) + " attributes";

    if (xml.getStringAttribute (stateXml::presetNameKey).length() > stateXml::maxPresetNameLength)
        return "its preset name is longer than " + juce::String (stateXml::maxPresetNameLength) + " characters";

    return {};
}

juce::String whyTextIsRefused (const juce::String& text)
{
    if (text.contains ("<!DOCTYPE"))
        return "it has a document type declaration";

    if (hasInnerProcessingInstruction (text))
        return "it has a processing instruction inside the document";

    if (! nestingIsShallow (text))
        return "its elements nest more than " + juce::String (stateXml::maxNesting) + " deep";

    return {};
}

juce::String tooLarge()
{
    return "it is larger than " + juce::String (stateXml::maxDocumentBytes / 1024) + " KB, far more than any state holds";
}

juce::ValueTree refuse (juce::String* whyRefused, const juce::String& why)
{
    if (whyRefused != nullptr)
        *whyRefused = why;

    return {};
}
} // namespace

namespace stateXml
{
juce::ValueTree read (const char* utf8, size_t numBytes, juce::String* whyRefused)
{
    const auto* zero = static_cast<const char*> (std::memchr (utf8, 0, numBytes));
    const auto length = zero != nullptr ? (size_t) (zero - utf8) : numBytes;

    if (length == 0)
        return refuse (whyRefused, "it is empty");

    if (length > (size_t) maxDocumentBytes)
        return refuse (whyRefused, tooLarge());

    // The framework's string and XML code step over a multi-byte sequence by
    // what its lead byte claims, so damaged UTF-8 made them read past the end.
    if (! juce::CharPointer_UTF8::isValidString (utf8, (int) length))
        return refuse (whyRefused, "it is not UTF-8 text");

    const auto text = juce::String::fromUTF8 (utf8, (int) length);

    if (const auto why = whyTextIsRefused (text); why.isNotEmpty())
        return refuse (whyRefused, why);

    // The framework's parser steps one character past an entity cut off by the
    // end of the text ("&#x1F" and nothing after it), reading beyond the text.
    // Trailing white space, which XML ignores, keeps that step inside it.
    juce::XmlDocument document (text + "    ");
    const auto xml = document.getDocumentElement();

    if (xml == nullptr)
        return refuse (whyRefused, document.getLastParseError().isNotEmpty()
                                       ? "it is not well-formed XML (" + document.getLastParseError() + ")"
                                       : juce::String ("it holds no XML element"));

    if (const auto why = whyNotAState (*xml); why.isNotEmpty())
        return refuse (whyRefused, why);

    return juce::ValueTree::fromXml (*xml);
}

juce::ValueTree fromBlob (const void* data, int sizeInBytes, juce::String* whyRefused)
{
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return refuse (whyRefused, "it does not start with a state header");

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return refuse (whyRefused, "its header gives no text length");

    return read (static_cast<const char*> (data) + 8, (size_t) juce::jmin (sizeInBytes - 8, length), whyRefused);
}

juce::ValueTree fromFile (const juce::File& file, juce::String* whyRefused)
{
    juce::FileInputStream in (file);

    if (! in.openedOk() || file.isDirectory())
        return refuse (whyRefused, "it cannot be read");

    // One byte past the bound (and a byte order mark) tells a file too large,
    // without reading the rest of it, which may not even end (a device).
    constexpr int bom = 3;
    juce::MemoryBlock data ((size_t) (bom + maxDocumentBytes + 1));
    int size = 0;

    while (size < (int) data.getSize())
    {
        const auto got = in.read (static_cast<char*> (data.getData()) + size, (int) data.getSize() - size);

        if (got <= 0)
            break;

        size += got;
    }

    if (in.getStatus().failed())
        return refuse (whyRefused, "it cannot be read");

    const auto* bytes = static_cast<const char*> (data.getData());
    auto numBytes = (size_t) size;

    if (numBytes >= bom && std::memcmp (bytes, "\xef\xbb\xbf", bom) == 0)
    {
        bytes += bom;
        numBytes -= bom;
    }

    // A zero byte would end the text early and hide the size.
    if (numBytes > (size_t) maxDocumentBytes)
        return refuse (whyRefused, tooLarge());

    return read (bytes, numBytes, whyRefused);
}
} // namespace stateXml
