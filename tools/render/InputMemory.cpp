#include "tools/render/InputMemory.h"

#include <sys/mman.h>

namespace
{
constexpr size_t hugePage = (size_t) 2 << 20;
}

InputMemory::InputMemory (int numChannels, juce::int64 f) : frames (f)
{
    // Mapped with a huge page to spare on each side, so the samples can start on a huge page's edge.
    bytes = (size_t) numChannels * (size_t) frames * sizeof (float) + hugePage;
    base = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
    {
        base = nullptr;
        return;
    }

    const auto aligned = ((size_t) base + hugePage - 1) & ~(hugePage - 1);
    start = reinterpret_cast<float*> (aligned);
#ifdef MADV_HUGEPAGE
    madvise (reinterpret_cast<void*> (aligned), bytes - (aligned - (size_t) base), MADV_HUGEPAGE);
#endif
}

InputMemory::~InputMemory()
{
    if (base != nullptr)
        munmap (base, bytes);
}
