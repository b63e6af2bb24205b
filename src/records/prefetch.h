#ifndef QUORVANE_RECORDS_PREFETCH_H_
#define QUORVANE_RECORDS_PREFETCH_H_

#if defined(_MSC_VER) && !defined(__clang__)
#include <xmmintrin.h>
#endif

namespace quorvane {

// Asks the processor to start loading the memory at `address`, so that a
// batch of table look-ups waits for memory once rather than once each. Only
// a hint: it has no effect on results.
inline void Prefetch(const void* address) noexcept {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address);
#elif defined(_MSC_VER)
  _mm_prefetch(static_cast<const char*>(address), _MM_HINT_T0);
#else
  (void)address;
#endif
}

}  // namespace quorvane

#endif  // QUORVANE_RECORDS_PREFETCH_H_
