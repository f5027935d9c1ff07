// Zero-filled memory straight from the system: the blocks of the record
// arenas and the hierarchy builder's cells. Nothing comes from the
// allocator, so releasing leaves no free chunks behind; blocks may be mapped
// larger than they are used, as pages are only backed once touched.
#pragma once

#include <cstddef>

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Maps `bytes` of zeroes (at least one page); returns nullptr when the
// system has no room. A `huge` block starts on a huge-page boundary and is
// asked to be backed by huge pages: far fewer page faults, but each touched
// huge page is backed whole.
void* MapBlock(std::size_t bytes, bool huge);
// Returns a block of MapBlock, given as it was asked for.
void UnmapBlock(void* block, std::size_t bytes, bool huge);
// Gives a block of MapBlock(bytes, false) (or nullptr, for none yet) the
// size `newBytes`, in place or moved without copying a page; new bytes are
// zero. Returns the block, or nullptr when the system has no room (the old
// block then stays as it was).
void* ResizeBlock(void* block, std::size_t bytes, std::size_t newBytes);
