#include "LargeBuffer.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

LargeBuffer AllocateLargeBuffer(std::size_t bytes) noexcept
{
#ifdef __linux__
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    if (bytes >= kHugePage) {
        // aligned_alloc wants a whole number of alignments.
        const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        if (rounded < bytes)
            return LargeBuffer();
        LargeBuffer block(static_cast<unsigned char*>(std::aligned_alloc(kHugePage, rounded)));
        // Advice only: with huge pages off, or refused, the block works the same.
        if (block)
            ::madvise(block.get(), rounded, MADV_HUGEPAGE);
        return block;
    }
#endif
    return LargeBuffer(static_cast<unsigned char*>(std::malloc(bytes)));
}
