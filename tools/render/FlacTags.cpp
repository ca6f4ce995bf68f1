/*
 * Copies the blocks that describe the recording from one FLAC file into another through libFLAC's
 * chain editor. The source's matching blocks are cloned and the target's are deleted. The clones
 * are inserted after the target's first block, and the chain is written back. The deleters free
 * each chain and iterator on every return path.
 */
#include "tools/render/FlacTags.h"

#include <FLAC/metadata.h>

#include <memory>
#include <vector>

namespace
{
struct ChainDeleter
{
    void operator() (FLAC__Metadata_Chain* c) const { FLAC__metadata_chain_delete (c); }
};
struct IteratorDeleter
{
    void operator() (FLAC__Metadata_Iterator* i) const { FLAC__metadata_iterator_delete (i); }
};
using Chain = std::unique_ptr<FLAC__Metadata_Chain, ChainDeleter>;
using Iterator = std::unique_ptr<FLAC__Metadata_Iterator, IteratorDeleter>;

bool describesTheRecording (FLAC__MetadataType t)
{
    return t == FLAC__METADATA_TYPE_VORBIS_COMMENT || t == FLAC__METADATA_TYPE_PICTURE
           || t == FLAC__METADATA_TYPE_CUESHEET || t == FLAC__METADATA_TYPE_APPLICATION;
}

Chain read (const juce::File& f)
{
    Chain chain (FLAC__metadata_chain_new());
    if (chain == nullptr || ! FLAC__metadata_chain_read (chain.get(), f.getFullPathName().toRawUTF8()))
        return {};
    return chain;
}
} // namespace

bool FlacTags::copy (const juce::File& from, const juce::File& to)
{
    const auto source = read (from);
    // An unreadable source counts as success: nothing is copied and the target is left untouched.
    if (source == nullptr)
        return true; // nothing readable to carry

    std::vector<FLAC__StreamMetadata*> blocks;
    {
        Iterator it (FLAC__metadata_iterator_new());
        FLAC__metadata_iterator_init (it.get(), source.get());
        do
            if (describesTheRecording (FLAC__metadata_iterator_get_block_type (it.get())))
                blocks.push_back (FLAC__metadata_object_clone (FLAC__metadata_iterator_get_block (it.get())));
        while (FLAC__metadata_iterator_next (it.get()));
    }

    // With nothing to carry, the target keeps its own descriptive blocks rather than losing them.
    if (blocks.empty())
        return true;

    const auto target = read (to);
    if (target == nullptr)
    {
        for (auto* b : blocks)
            FLAC__metadata_object_delete (b);
        return false;
    }

    Iterator it (FLAC__metadata_iterator_new());
    FLAC__metadata_iterator_init (it.get(), target.get());
    // Calling next() before the first test skips the first block, so stream info is never deleted.
    while (FLAC__metadata_iterator_next (it.get()))
        if (describesTheRecording (FLAC__metadata_iterator_get_block_type (it.get())))
            FLAC__metadata_iterator_delete_block (it.get(), false);

    // Stream info always comes first; the copies follow it.
    FLAC__metadata_iterator_init (it.get(), target.get());
    bool ok = true;
    for (auto* b : blocks)
    {
        // After one insert fails, ok stays false and the remaining clones are freed here, while
        // those already inserted belong to the chain.
        if (ok && FLAC__metadata_iterator_insert_block_after (it.get(), b))
            continue;
        ok = false;
        FLAC__metadata_object_delete (b);
    }

    // Moves the padding to the end and merges it, so the write can use it instead of rewriting the
    // whole file.
    FLAC__metadata_chain_sort_padding (target.get());
    return ok && FLAC__metadata_chain_write (target.get(), true, false);
}
