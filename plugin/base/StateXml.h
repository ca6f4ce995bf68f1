#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The one way a full state comes in from outside: host blobs, preset files
    loaded by the plug-in and preset files given to the renderer all pass
    through the same checks, so each refuses exactly what the others refuse.

    A refused input is not ours: the caller changes nothing. Our own states are
    under 1 KB and two levels deep; the bounds leave room for any version that
    writes more values, properties or children, while a document far beyond
    them would be held by the processor, written into every saved state and
    copied by every undo step, making each later edit slow.

    Besides size, some markup is refused before it reaches the framework's
    parser. Our writer never emits a document type declaration, so one in the
    input means a damaged or hostile document: the parser expands the entities
    it defines without any limit (an entity that refers to itself recurses
    until the stack overflows, a few nested ones grow exponentially, an
    external one reads any file named in it). The parser, and every tree
    operation after it, also recurse once per level of element nesting; it
    loops for ever on a processing instruction before text inside an element;
    and it reads past the end of damaged UTF-8. */
namespace stateXml
{
/** Bytes of XML text; larger documents are refused before they are read. */
constexpr int maxDocumentBytes = 256 * 1024;

/** Elements and attributes in the whole document. Each becomes a node or a
    property that every later edit copies and compares, whatever its length. */
constexpr int maxElements = 4096;
constexpr int maxAttributes = 16384;

constexpr int maxNesting = 64;

/** Characters in a preset name: more than anyone types, and more than a file
    name holds, so every name the preset list can show fits. */
constexpr int maxPresetNameLength = 256;

/** The element type of a full-state tree. */
inline const juce::Identifier stateType { "PARAMETERS" };

/** The properties a full-state tree holds beside its parameters. */
inline const juce::Identifier presetNameKey { "uiCurrentPresetName" };
inline const juce::Identifier presetIsUserKey { "uiCurrentPresetIsUser" };
inline const juce::Identifier presetModifiedKey { "uiCurrentPresetModified" };
inline const juce::Identifier windowWidthKey { "uiSavedWindowWidth" };
inline const juce::Identifier windowHeightKey { "uiSavedWindowHeight" };
inline const juce::Identifier windowSizeSetKey { "uiSavedWindowSizeSet" };

/** The full-state tree held in `numBytes` of UTF-8 XML (up to the first zero
    byte), or an invalid tree when it is refused; `whyRefused`, when given,
    then receives the reason, one line that reads after "not a state: ". */
juce::ValueTree read (const char* utf8, size_t numBytes, juce::String* whyRefused = nullptr);

/** The state in a host blob ("VC2!", a 32-bit little-endian text length, the
    text, a zero byte). The text is read at most up to the blob's end. */
juce::ValueTree fromBlob (const void* data, int sizeInBytes, juce::String* whyRefused = nullptr);

/** The state in a file of UTF-8 XML (a byte order mark is allowed). A file
    larger than any state is not read beyond the bound. */
juce::ValueTree fromFile (const juce::File& file, juce::String* whyRefused = nullptr);
} // namespace stateXml
