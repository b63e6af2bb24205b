/*
 * Gathers normalized identifiers in one text and registers them together once the batch is full or
 * flushed.
 */
#include "generate/identifier_batch.h"

#include "records/number_format.h"

namespace quorvane {

void IdentifierBatch::Add(std::string_view field) {
  AppendNormalizedField(text_, field, kIdentifierPattern, kIdentifierWidth);
  ends_.push_back(text_.size());
  if (ends_.size() == kBatch) Flush();
}

void IdentifierBatch::Flush() {
  // Views are made only now, since text_ may move while it grows.
  views_.clear();
  for (std::size_t i = 0; i < ends_.size(); ++i) {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    views_.emplace_back(text_.data() + begin, ends_[i] - begin);
  }
  const std::size_t duplicate = ids_.AddAll(views_);
  // The batch is done with either way: a later Flush adds nothing twice.
  const std::string duplicate_id(duplicate != views_.size() ? views_[duplicate] : "");
  // Ends the views' validity, hence the copy of the duplicate above.
  text_.clear();
  ends_.clear();
  if (duplicate != views_.size()) throw DuplicateError(duplicate_error_, duplicate_id);
}

}  // namespace quorvane
