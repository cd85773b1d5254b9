#include "LargeBuffer.h"

#ifdef __linux__
#include <sys/mman.h>

#include <cstdint>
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
    LargeBuffer block(static_cast<unsigned char*>(std::malloc(bytes)));
#ifdef MADV_POPULATE_WRITE
    // A block this large comes from the kernel untouched, and filling it would fault
    // page by page; asking for all its pages at once is one call. Advice only: a
    // kernel without it (before 5.14) says EINVAL and the block works the same.
    constexpr std::size_t kPage = 4096;
    constexpr std::size_t kFreshFromTheKernel = std::size_t{128} << 10;  // glibc's mmap threshold
    if (block && bytes >= kFreshFromTheKernel) {
        const auto first =
            (reinterpret_cast<std::uintptr_t>(block.get()) + kPage - 1) & ~(kPage - 1);
        const auto end = (reinterpret_cast<std::uintptr_t>(block.get()) + bytes) & ~(kPage - 1);
        if (end > first)
            static_cast<void>(
                ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE));
    }
#endif
    return block;
#else
    return LargeBuffer(static_cast<unsigned char*>(std::malloc(bytes)));
#endif
}
