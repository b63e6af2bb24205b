#ifndef QUORVANE_XML_PARSER_MEMORY_BUDGET_H_
#define QUORVANE_XML_PARSER_MEMORY_BUDGET_H_

#include <expat.h>

#include <cstddef>

namespace quorvane {

// Memory functions for expat that keep what a parser holds within a budget
// growing with the document: kFloorBytes plus kBytesPerParsedByte times the
// bytes parsed so far, through the end of the markup being parsed. Names,
// attribute lists and entity tables (which a file of millions of different
// names makes grow several times faster than the file) are counted; the
// input buffer is not, since its owner sizes it to what it reads. An
// allocation beyond the budget is refused, and so is every later one: the
// parser then fails with XML_ERROR_NO_MEMORY, and refused() tells that
// apart from memory really running out. Where the budget runs out depends
// on the document, not on where the reads of it end (but for the copies of
// open elements' names that the parser makes whenever a buffer ends: a few
// bytes each in any real document).
//
// The functions find the budget through the thread that calls the parser:
// create the budget, the parser, every call to it and its XML_ParserFree on
// one thread, the budget outliving the parser. Not copyable.
class ParserMemoryBudget {
 public:
  static constexpr std::size_t kFloorBytes = 32u << 20;
  static constexpr unsigned kBytesPerParsedByte = 2;

  ParserMemoryBudget() noexcept;
  ~ParserMemoryBudget();
  ParserMemoryBudget(const ParserMemoryBudget&) = delete;
  ParserMemoryBudget& operator=(const ParserMemoryBudget&) = delete;

  // For XML_ParserCreate_MM.
  static const XML_Memory_Handling_Suite* Suite() noexcept;

  // Tells the budget the parser whose position it follows, once created,
  // and how many bytes of the document the parser has been given in all,
  // before each XML_ParseBuffer (the position can never be beyond that).
  void Follow(XML_Parser parser) noexcept { parser_ = parser; }
  void Given(unsigned long long bytes) noexcept { given_ = bytes; }

  // XML_GetBuffer, its buffer not counted.
  void* GetInputBuffer(XML_Parser parser, int size) noexcept;

  bool refused() const noexcept { return refused_; }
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
  unsigned long long Parsed() const noexcept;

  ParserMemoryBudget* previous_;  // the thread's budget before this one
  XML_Parser parser_ = nullptr;
  unsigned long long given_ = 0;
  unsigned long long counted_ = 0;  // bytes held, with each block's own header
  bool input_buffer_ = false;       // inside GetInputBuffer
  bool refused_ = false;
  unsigned long long parsed_when_refused_ = 0;
};

}  // namespace quorvane

#endif  // QUORVANE_XML_PARSER_MEMORY_BUDGET_H_
