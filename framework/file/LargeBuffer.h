#pragma once
// A heap block of up to megabytes, owned for one use (a picture's pixel rows) and freed
// with it. Its bytes are uninitialised. On Linux a block of 256 KiB or more is aligned
// to 2 MiB and offered a transparent huge page: filling it, and the kernel's copy of it
// to a file, then walk one page table entry instead of hundreds.

#include <cstddef>
#include <cstdlib>
#include <memory>

struct LargeBufferFree {
    void operator()(unsigned char* block) const noexcept { std::free(block); }
};
using LargeBuffer = std::unique_ptr<unsigned char[], LargeBufferFree>;

// bytes: more than 0. Null when memory runs out.
LargeBuffer AllocateLargeBuffer(std::size_t bytes) noexcept;
