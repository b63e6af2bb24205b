/*
 * Counts the parser's heap blocks against a budget that grows as the document is parsed. Each
 * block carries a header in front with its size and the serial of the budget it was charged to,
 * and the parser sees only the bytes after it. The allocation functions find the budget through a
 * thread-local pointer, which the budget's constructor sets and its destructor restores. Before a
 * block is made or grown, Allow compares the new total with a limit worked out from the parser's
 * position.
 */
#include "xml/parser_memory_budget.h"

#include <libxml/parserInternals.h>
#include <libxml/xmlmemory.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace quorvane {
namespace {

thread_local ParserMemoryBudget* current_budget = nullptr;
// Pre-incremented for each budget, so the first serial is 1 and 0 stays free to mark blocks
// charged to no budget.
std::atomic<std::uint64_t> last_serial{0};

// Put before each block, so that freeing it knows what to take off.
struct alignas(std::max_align_t) BlockHeader {
  std::size_t size;      // with this header
  std::uint64_t budget;  // the serial of the budget it counts against, or 0
};


// The block must have come from Allocate or Reallocate; for any other pointer the bytes before it
// are no header.
BlockHeader* HeaderOf(void* block) noexcept { return static_cast<BlockHeader*>(block) - 1; }

}  // namespace

struct ParserMemoryFunctions {
  // Whether `header`'s block counts against the thread's budget: a block
  // the parser keeps past one budget (its global tables) never comes off
  // another.
  static bool CountedHere(const BlockHeader& header, const ParserMemoryBudget* budget) noexcept {
    return budget != nullptr && header.budget != 0 && header.budget == budget->serial_;
  }

  static void* Allocate(std::size_t size) noexcept {
    // Without this check the sum below could wrap round and a tiny block be handed out for a huge
    // request.
    if (size > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
    ParserMemoryBudget* const budget = current_budget;
    const std::size_t total = size + sizeof(BlockHeader);
    if (budget != nullptr && !budget->Allow(total)) return nullptr;
    void* const raw = std::malloc(total);
    if (raw == nullptr) {
      if (budget != nullptr) budget->exhausted_ = true;
      return nullptr;
    }
    if (budget != nullptr) budget->counted_ += total;
    BlockHeader* const header = ::new (raw) BlockHeader{total, budget != nullptr ? budget->serial_ : 0};
    // The header's size is a multiple of the strictest fundamental alignment, so the address just
    // after it suits any ordinary type, as malloc's own result would.
    return header + 1;
  }

  static void* Reallocate(void* block, std::size_t size) noexcept {
    if (block == nullptr) return Allocate(size);
    if (size > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
    ParserMemoryBudget* const budget = current_budget;
    BlockHeader* header = HeaderOf(block);
    const std::size_t old_total = header->size;
    const bool counted = CountedHere(*header, budget);
    const std::size_t total = size + sizeof(BlockHeader);
    // Only the growth is checked, as the old size is already in the count. A block that shrinks or
    // keeps its size passes even after a refusal.
    if (counted && total > old_total && !budget->Allow(total - old_total)) return nullptr;
    // If this fails the old block stays valid and its header untouched, so the count is left as it
    // was.
    void* const raw = std::realloc(header, total);
    if (raw == nullptr) {
      if (budget != nullptr) budget->exhausted_ = true;
      return nullptr;
    }
    header = static_cast<BlockHeader*>(raw);
    header->size = total;
    // The new size was charged to no budget, so the block is marked as uncounted and no budget
    // takes that size off when it is freed.
    if (!counted) header->budget = 0;
    if (counted) budget->counted_ = budget->counted_ - old_total + total;
    return header + 1;
  }

  static void Free(void* block) noexcept {
    if (block == nullptr) return;
    BlockHeader* const header = HeaderOf(block);
    if (CountedHere(*header, current_budget)) current_budget->counted_ -= header->size;
    std::free(header);
  }

  static char* Duplicate(const char* text) noexcept {
    const std::size_t size = std::strlen(text) + 1;
    void* const copy = Allocate(size);
    if (copy != nullptr) std::memcpy(copy, text, size);
    return static_cast<char*>(copy);
  }
};

// The earlier budget is saved before this one takes its place, so budgets on a thread may nest but
// must be destroyed in reverse order.
ParserMemoryBudget::ParserMemoryBudget() noexcept
    : previous_(current_budget), serial_(++last_serial) {
  current_budget = this;
}

ParserMemoryBudget::~ParserMemoryBudget() { current_budget = previous_; }

void ParserMemoryBudget::InstallAllocator() {
  static std::once_flag installed;
  // If the lambda throws, the flag stays unset and the next call tries again.
  std::call_once(installed, [] {
    if (xmlMemSetup(ParserMemoryFunctions::Free, ParserMemoryFunctions::Allocate,
                    ParserMemoryFunctions::Reallocate, ParserMemoryFunctions::Duplicate) != 0) {
      throw std::bad_alloc();
    }
  });
}

unsigned long long ParserMemoryBudget::Parsed() noexcept {
  if (parser_ == nullptr || parser_->inputNr < 1 || parser_->inputTab == nullptr) return 0;
  // The bottom of the input stack is the document itself; inputs above it, such as an entity's
  // text, do not move the position.
  const xmlParserInputPtr input = parser_->inputTab[0];
  if (input == nullptr || input->base == nullptr || input->cur == nullptr) return 0;
  const unsigned long long position =
      skipped_ + input->consumed + static_cast<unsigned long long>(input->cur - input->base);
  // While the parser is still inside the markup last measured, its known end is returned without
  // another search.
  if (markup_end_ > position) return markup_end_;
  const xmlChar* const end = input->end != nullptr && input->end > input->cur ? input->end : input->cur;
  const void* const close = std::memchr(input->cur, '>', static_cast<std::size_t>(end - input->cur));
  // Until the markup's end is in the buffer, the bytes given, which the
  // buffer grows to hold (the reads make them at least twice what the
  // parser has been held up on).
  if (close == nullptr) return std::max(given_, position + static_cast<unsigned long long>(end - input->cur));
  // One past the '>': at position 100 with the '>' 19 bytes on, the end is 120, and the limit
  // 33554432 + 2 * 120 = 33554672 bytes.
  markup_end_ = position + static_cast<unsigned long long>(static_cast<const xmlChar*>(close) + 1 - input->cur);
  return markup_end_;
}

// Only decides: the callers add to the count once the memory has really been obtained.
bool ParserMemoryBudget::Allow(std::size_t more) noexcept {
  if (refused_) return false;
  const unsigned long long parsed = Parsed();
  if (counted_ + more <= LimitFor(parsed)) return true;
  refused_ = true;
  parsed_when_refused_ = parsed;
  return false;
}

}  // namespace quorvane
