/*
 * Refuses name surrogates by a bit test and four further tags by exact match.
 */
#include "file/ReparseTag.h"

#include <algorithm>
#include <iterator>

namespace {

// WSL's special files (winnt.h's IO_REPARSE_TAG_AF_UNIX, _LX_FIFO, _LX_CHR, _LX_BLK).
constexpr std::uint32_t kNoBytes[] = {0x80000023u, 0x80000024u, 0x80000025u, 0x80000026u};

}  // namespace

bool IsRefusedReparseTag(std::uint32_t tag)
{
    // 0x80000023 has bit 29 clear, so only the list catches it.
    return IsNameSurrogateTag(tag) ||
           std::any_of(std::begin(kNoBytes), std::end(kNoBytes),
                       [tag](std::uint32_t special) { return tag == special; });
}
