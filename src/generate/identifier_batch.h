#ifndef QUORVANE_GENERATE_IDENTIFIER_BATCH_H_
#define QUORVANE_GENERATE_IDENTIFIER_BATCH_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "errors/generation_error.h"
#include "records/keyed_collection.h"

namespace quorvane {

// Registers the identifiers of a file's records in `ids` a batch at a time,
// so that the look-ups of a batch overlap their waits for memory
// (KeyedCollection::AddAll). Registering them all ends as RegisterId for each
// in turn would: Add and Flush throw DuplicateError(`duplicate_error`, id) at
// the first identifier already present, once its batch is added. A reader
// must Flush before it ends, and before it lets any other error through, so
// that a duplicate met earlier is raised first: ReadAll does both.
class IdentifierBatch {
 public:
  IdentifierBatch(KeyedCollection& ids, DuplicateOf duplicate_error)
      : ids_(ids), duplicate_error_(duplicate_error) {}

  // Normalizes `field` as an identifier and adds it to the batch.
  void Add(std::string_view field);
  // Registers the identifiers in the batch, in order.
  void Flush();

  // Returns read(), which Adds identifiers, once they are all registered.
  // The batch is flushed before an error of `read` goes on too.
  template <typename Read>
  auto ReadAll(const Read& read) {
    try {
      auto result = read();
      Flush();
      return result;
    } catch (...) {
      Flush();
      throw;
    }
  }

 private:
  static constexpr std::size_t kBatch = 512;

  KeyedCollection& ids_;
  DuplicateOf duplicate_error_;
  std::string text_;               // the batch's identifiers, one after another
  std::vector<std::size_t> ends_;  // where each ends in `text_`
  std::vector<std::string_view> views_;
};

}  // namespace quorvane

#endif  // QUORVANE_GENERATE_IDENTIFIER_BATCH_H_
