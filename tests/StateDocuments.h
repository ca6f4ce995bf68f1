#pragma once

#include "plugin/PluginProcessor.h"
#include "plugin/base/StateXml.h"

/** Full-state documents at and just beyond the bounds a state input may reach,
    each built on a real state of our own. */
namespace statedocs
{
enum class Form
{
    blob, // one line, as the host blob carries it
    presetFile // indented lines, as a saved preset is written
};

inline juce::String textOf (const juce::XmlElement& xml, Form form)
{
    return form == Form::blob ? xml.toString (juce::XmlElement::TextFormat().singleLine()) : xml.toString();
}

/** A fresh processor's state carrying what another version might add:
    `children` unknown children, each with `attributes` unknown attributes
    whose values are `valueLength` characters long. */
inline std::unique_ptr<juce::XmlElement> withExtras (int children, int attributes, int valueLength)
{
    ZeriZaRirodAudioProcessor processor;
    auto xml = processor.createFullState().createXml();

    for (int c = 0; c < children; ++c)
    {
        auto* child = xml->createNewChildElement ("LATER_VERSION");
        for (int a = 0; a < attributes; ++a)
            child->setAttribute ("k" + juce::String (a), juce::String::repeatedString ("v", valueLength));
    }
    return xml;
}

/** The largest state the bounds accept in `form`: elements, attributes and
    bytes all at or just under their limits; with `oneByteOver`, one byte of
    values more than the byte bound accepts. */
inline std::unique_ptr<juce::XmlElement> largestAccepted (Form form, bool oneByteOver = false)
{
    const auto own = withExtras (0, 0, 0);
    const int children = stateXml::maxElements - own->getNumChildElements() - 1;
    const int attributes = (stateXml::maxAttributes - own->getNumAttributes() - 2 * own->getNumChildElements()) / children;

    const auto bytes = [form] (const juce::XmlElement& xml) { return (int) textOf (xml, form).getNumBytesAsUTF8(); };
    const int valueLength = (stateXml::maxDocumentBytes - bytes (*withExtras (children, attributes, 0)))
                            / (children * attributes);
    auto xml = withExtras (children, attributes, valueLength);

    if (oneByteOver)
    {
        auto* last = xml->getChildElement (xml->getNumChildElements() - 1);
        const int missing = stateXml::maxDocumentBytes + 1 - bytes (*xml);
        last->setAttribute ("k0", last->getStringAttribute ("k0") + juce::String::repeatedString ("v", missing));
    }
    return xml;
}

/** A host blob holding `text` as its XML, however long or malformed. */
inline juce::MemoryBlock blobOf (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}
} // namespace statedocs
