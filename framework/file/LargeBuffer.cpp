#include "file/LargeBuffer.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

LargeBuffer AllocateLargeBuffer(std::size_t bytes) noexcept
{
#ifdef __linux__
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    // Measured on a version-18, -24 and -28 picture (190, 306 and 799 KB of rows): from
    // about a quarter of a huge page on, one page of 2 MiB beats the 4 KiB pages' faults
    // and TLB misses, both in the filling and in the kernel's copy to the file; below
    // it the two are level.
    constexpr std::size_t kWorthAHugePage = std::size_t{256} << 10;
    if (bytes >= kWorthAHugePage) {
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
