#pragma once
// A heap block of megabytes, owned for one use (a picture's pixels) and freed with it.
// Its bytes are uninitialised. On Linux a block of 2 MiB or more is aligned to 2 MiB and
// offered transparent huge pages: filling a 6 MB picture then takes three page faults
// instead of some fifteen hundred, a millisecond saved on every picture.

#include <cstddef>
#include <cstdlib>
#include <memory>

struct LargeBufferFree {
    void operator()(unsigned char* block) const noexcept { std::free(block); }
};
using LargeBuffer = std::unique_ptr<unsigned char[], LargeBufferFree>;

// bytes: more than 0. Null when memory runs out.
LargeBuffer AllocateLargeBuffer(std::size_t bytes) noexcept;
