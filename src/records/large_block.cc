#include "records/large_block.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quorvane {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

void* AllocateLargeBlock(std::size_t bytes) {
  if (bytes < kHugePage) return ::operator new(bytes);
  if (bytes > static_cast<std::size_t>(-1) - 2 * kHugePage) throw std::bad_alloc();
  // Aligned to a huge page, with room before it for where the block began.
  void* const raw = ::operator new(bytes + kHugePage + sizeof(void*));
  const auto start = reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*);
  const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  void* const block = reinterpret_cast<void*>(aligned);
  static_cast<void**>(block)[-1] = raw;
#if defined(MADV_HUGEPAGE)
  // Only advice: where the system has no huge pages to give, plain ones serve.
  madvise(block, bytes / kHugePage * kHugePage, MADV_HUGEPAGE);
#endif
  return block;
}

void FreeLargeBlock(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  if (bytes < kHugePage) return ::operator delete(block);
  ::operator delete(static_cast<void**>(block)[-1]);
}

}  // namespace quorvane
