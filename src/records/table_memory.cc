#include "records/table_memory.h"

#include <cstdint>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quorvane {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

TableMemory::TableMemory(std::size_t bytes) : size_(bytes) {
  if (bytes == 0) return;
  // Huge pages need a block aligned to one; a smaller table stays small.
  const std::size_t alignment = bytes >= kHugePage ? kHugePage : alignof(std::max_align_t);
  block_ = std::make_unique_for_overwrite<std::byte[]>(bytes + alignment);
  const auto address = reinterpret_cast<std::uintptr_t>(block_.get());
  data_ = block_.get() + ((alignment - address % alignment) % alignment);
#if defined(MADV_HUGEPAGE)
  // Only advice: where the system has no huge pages to give, plain ones serve.
  if (alignment == kHugePage) madvise(data_, bytes / kHugePage * kHugePage, MADV_HUGEPAGE);
#endif
  // Written after the advice, so that the first touch of each page already
  // gets a huge one.
  std::memset(data_, 0, bytes);
}

}  // namespace quorvane
