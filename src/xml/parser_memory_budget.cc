#include "xml/parser_memory_budget.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>

namespace quorvane {
namespace {

thread_local ParserMemoryBudget* current_budget = nullptr;

// Put before each block, so that freeing it knows what to take off.
struct alignas(std::max_align_t) BlockHeader {
  std::size_t size;  // with this header
  bool counted;      // against the budget (not the input buffer)
};

BlockHeader* HeaderOf(void* block) noexcept { return static_cast<BlockHeader*>(block) - 1; }

}  // namespace

struct ParserMemoryFunctions {
  static void* Allocate(std::size_t size) noexcept {
    ParserMemoryBudget* const budget = current_budget;
    if (budget == nullptr || size > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
    const std::size_t total = size + sizeof(BlockHeader);
    const bool counted = !budget->input_buffer_;
    if (counted && !budget->Allow(total)) return nullptr;
    void* const raw = std::malloc(total);
    if (raw == nullptr) return nullptr;
    if (counted) budget->counted_ += total;
    BlockHeader* const header = ::new (raw) BlockHeader{total, counted};
    return header + 1;
  }

  static void* Reallocate(void* block, std::size_t size) noexcept {
    if (block == nullptr) return Allocate(size);
    ParserMemoryBudget* const budget = current_budget;
    if (budget == nullptr || size > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
    BlockHeader* header = HeaderOf(block);
    const std::size_t old_total = header->size;
    const bool counted = header->counted;
    const std::size_t total = size + sizeof(BlockHeader);
    if (counted && total > old_total && !budget->Allow(total - old_total)) return nullptr;
    void* const raw = std::realloc(header, total);
    if (raw == nullptr) return nullptr;
    header = static_cast<BlockHeader*>(raw);
    header->size = total;
    if (counted) budget->counted_ = budget->counted_ - old_total + total;
    return header + 1;
  }

  static void Free(void* block) noexcept {
    if (block == nullptr) return;
    BlockHeader* const header = HeaderOf(block);
    if (header->counted && current_budget != nullptr) current_budget->counted_ -= header->size;
    std::free(header);
  }
};

ParserMemoryBudget::ParserMemoryBudget() noexcept : previous_(current_budget) {
  current_budget = this;
}

ParserMemoryBudget::~ParserMemoryBudget() { current_budget = previous_; }

const XML_Memory_Handling_Suite* ParserMemoryBudget::Suite() noexcept {
  static const XML_Memory_Handling_Suite suite = {ParserMemoryFunctions::Allocate,
                                                  ParserMemoryFunctions::Reallocate,
                                                  ParserMemoryFunctions::Free};
  return &suite;
}

void* ParserMemoryBudget::GetInputBuffer(XML_Parser parser, int size) noexcept {
  input_buffer_ = true;
  void* const buffer = XML_GetBuffer(parser, size);
  input_buffer_ = false;
  return buffer;
}

unsigned long long ParserMemoryBudget::Parsed() const noexcept {
  if (parser_ == nullptr) return 0;
  // The start of the markup being parsed and its length, wherever the
  // document was cut into buffers. The parser counts positions in a long,
  // which on Windows wraps at 2 GB; the markup is never that far behind the
  // bytes given, so the distance back from them is taken in that width.
  const XML_Index start = XML_GetCurrentByteIndex(parser_);
  const int length = XML_GetCurrentByteCount(parser_);
  if (start == -1) return 0;
  using Position = std::make_unsigned_t<XML_Index>;
  const Position behind = static_cast<Position>(static_cast<Position>(given_) -
                                                static_cast<Position>(start));
  if (behind > given_) return 0;
  const unsigned long long end =
      given_ - behind + (length > 0 ? static_cast<unsigned long long>(length) : 0);
  return end < given_ ? end : given_;
}

bool ParserMemoryBudget::Allow(std::size_t more) noexcept {
  if (refused_) return false;
  const unsigned long long parsed = Parsed();
  if (counted_ + more <= LimitFor(parsed)) return true;
  refused_ = true;
  parsed_when_refused_ = parsed;
  return false;
}

}  // namespace quorvane
