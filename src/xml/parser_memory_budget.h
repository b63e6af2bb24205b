#ifndef QUORVANE_XML_PARSER_MEMORY_BUDGET_H_
#define QUORVANE_XML_PARSER_MEMORY_BUDGET_H_

#include <libxml/parser.h>

#include <cstddef>
#include <cstdint>

namespace quorvane {

// Keeps what the XML parser holds within a budget growing with the
// document: kFloorBytes plus kBytesPerParsedByte times the bytes parsed so
// far, through the end of the markup being parsed (the next '>'; while it
// is not there, all the bytes given, which its input buffer holds). Every
// block the parser allocates while a budget is the thread's is counted:
// names, attribute lists, entity tables (which a file of millions of
// different names makes grow faster than the file) and its input buffer.
// An allocation beyond the budget is refused, and so is every later one:
// the parser then fails, and refused() tells that apart from memory really
// running out (exhausted()). Where the budget runs out depends on the
// document, not on where the reads of it end.
//
// The parser allocates through process-wide functions, installed by
// InstallAllocator(); they find the budget through the calling thread:
// create the budget, the parser, every call to it and its release on one
// thread, the budget outliving the parser. Not copyable.
class ParserMemoryBudget {
 public:
  static constexpr std::size_t kFloorBytes = 32u << 20;
  static constexpr unsigned kBytesPerParsedByte = 2;

  ParserMemoryBudget() noexcept;
  ~ParserMemoryBudget();
  ParserMemoryBudget(const ParserMemoryBudget&) = delete;
  ParserMemoryBudget& operator=(const ParserMemoryBudget&) = delete;

  // Makes the parser allocate through the counting functions. Must run
  // before anything else in the process uses the parser library (it frees
  // blocks by their header); idempotent and thread-safe.
  static void InstallAllocator();

  // The parser whose position the budget follows, once created, and how
  // many bytes of the file come before what it is given (a byte-order mark
  // the reader takes off).
  void Follow(xmlParserCtxtPtr parser, unsigned long long skipped) noexcept {
    parser_ = parser;
    skipped_ = skipped;
  }

  // How many bytes of the file the parser has been given in all, before
  // each call that gives it more (the position can never be beyond that).
  void Given(unsigned long long bytes) noexcept { given_ = bytes; }

  bool refused() const noexcept { return refused_; }
  // Whether an allocation within the budget failed: memory ran out.
  bool exhausted() const noexcept { return exhausted_; }
  // When refused(): the document's bytes parsed then and the budget they
  // allowed.
  unsigned long long parsed_when_refused() const noexcept { return parsed_when_refused_; }
  unsigned long long limit_when_refused() const noexcept { return LimitFor(parsed_when_refused_); }

  static constexpr unsigned long long LimitFor(unsigned long long parsed) noexcept {
    return kFloorBytes + kBytesPerParsedByte * parsed;
  }

 private:
  friend struct ParserMemoryFunctions;

  // Whether `more` bytes may be counted; refuses from then on if not.
  bool Allow(std::size_t more) noexcept;
  unsigned long long Parsed() noexcept;

  ParserMemoryBudget* previous_;  // the thread's budget before this one
  const std::uint64_t serial_;    // tells its blocks from those of others
  xmlParserCtxtPtr parser_ = nullptr;
  unsigned long long skipped_ = 0;
  unsigned long long given_ = 0;
  unsigned long long markup_end_ = 0;  // the last end of markup found
  unsigned long long counted_ = 0;     // bytes held, with each block's own header
  bool refused_ = false;
  bool exhausted_ = false;
  unsigned long long parsed_when_refused_ = 0;
};

}  // namespace quorvane

#endif  // QUORVANE_XML_PARSER_MEMORY_BUDGET_H_
