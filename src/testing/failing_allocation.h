#ifndef QUORVANE_TESTING_FAILING_ALLOCATION_H_
#define QUORVANE_TESTING_FAILING_ALLOCATION_H_

// Replaces the test program's global operator new and delete, so that a test
// can make one allocation fail: while a FailingAllocation lives, the N-th
// allocation from its start, on any thread, throws std::bad_alloc. Include
// it in one file of a test program only; when not armed, it only allocates.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace quorvane::failing_allocation_detail {

inline std::atomic<bool> armed{false};
inline std::atomic<std::int64_t> countdown{0};
inline std::atomic<bool> failed{false};

}  // namespace quorvane::failing_allocation_detail

void* operator new(std::size_t size) {
  namespace detail = quorvane::failing_allocation_detail;
  if (detail::armed.load(std::memory_order_relaxed) && detail::countdown.fetch_sub(1) == 1) {
    detail::failed = true;
    throw std::bad_alloc();
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
// GCC takes the memory freed here for operator new's, which it is: malloc's.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace quorvane {

// Makes the `nth` allocation from now on fail, until it goes out of scope.
class FailingAllocation {
 public:
  explicit FailingAllocation(std::int64_t nth) {
    failing_allocation_detail::failed = false;
    failing_allocation_detail::countdown = nth;
    failing_allocation_detail::armed = true;
  }
  ~FailingAllocation() { failing_allocation_detail::armed = false; }
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;

  // Whether the last armed allocation failed; still known after the scope.
  static bool Failed() { return failing_allocation_detail::failed; }
};

}  // namespace quorvane

#endif  // QUORVANE_TESTING_FAILING_ALLOCATION_H_
