#ifndef QUORVANE_RECORDS_TABLE_MEMORY_H_
#define QUORVANE_RECORDS_TABLE_MEMORY_H_

#include <cstddef>
#include <memory>

namespace quorvane {

// Zeroed memory for a large table that is touched all over at random: on
// Linux it asks for 2 MiB pages, which take one page fault and one TLB entry
// where 4 KiB pages take 512 (measured: a run at 1,000,000 control points
// spent about 0.6 s in fresh-page faults), and elsewhere it is plain memory.
// Allocates with operator new, so running out throws std::bad_alloc.
class TableMemory {
 public:
  TableMemory() = default;
  explicit TableMemory(std::size_t bytes);

  void* data() noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }

 private:
  std::unique_ptr<std::byte[]> block_;
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace quorvane

#endif  // QUORVANE_RECORDS_TABLE_MEMORY_H_
