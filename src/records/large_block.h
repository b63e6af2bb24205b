#ifndef QUORVANE_RECORDS_LARGE_BLOCK_H_
#define QUORVANE_RECORDS_LARGE_BLOCK_H_

#include <cstddef>
#include <new>
#include <vector>

namespace quorvane {

// Memory for the identifier table, which look-ups touch all over at random:
// on Linux a block of 2 MiB or more asks for 2 MiB pages, one TLB entry and
// one page fault where 4 KiB pages take 512; elsewhere it is plain memory.
// Only the table: records written in order gain nothing from them, and on a
// shared machine, where free huge pages are made by compaction, advising
// them for a run's 150 MB of records cost 0.1-0.3 s of system time more at
// 1,000,000 control points (measured, runs taken in turn). Allocates with
// operator new, so running out throws std::bad_alloc.
void* AllocateLargeBlock(std::size_t bytes);
// Requires `block` from AllocateLargeBlock(bytes).
void FreeLargeBlock(void* block, std::size_t bytes) noexcept;

template <typename T>
struct LargeBlockAllocator {
  using value_type = T;
  LargeBlockAllocator() noexcept = default;
  template <typename U>
  LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}
  T* allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(AllocateLargeBlock(count * sizeof(T)));
  }
  void deallocate(T* block, std::size_t count) noexcept { FreeLargeBlock(block, count * sizeof(T)); }
  template <typename U>
  bool operator==(const LargeBlockAllocator<U>&) const noexcept { return true; }
};

template <typename T>
using LargeVector = std::vector<T, LargeBlockAllocator<T>>;

}  // namespace quorvane

#endif  // QUORVANE_RECORDS_LARGE_BLOCK_H_
