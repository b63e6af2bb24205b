#ifndef QUORVANE_RECORDS_RECORD_POSITION_H_
#define QUORVANE_RECORDS_RECORD_POSITION_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvane {

// Control points and records are counted two ways. Rows of tables, lists of
// fields too wide, and ranges of pieces count from 0 ("point", "row"); a
// KeyedCollection counts its items from 1 ("position"). The conversions
// here are the only places that add or take away one.

// The position in the export's registered identifiers of control point
// `point`.
constexpr std::size_t PositionOfPoint(std::size_t point) noexcept { return point + 1; }

// A record in an existing file's collection found for something, by its
// position there, or none. Four bytes, as a run keeps one per control point.
class RecordPosition {
 public:
  constexpr RecordPosition() noexcept = default;  // none
  // Requires 1 <= position < 2^32.
  static constexpr RecordPosition At(std::size_t position) noexcept {
    return RecordPosition(static_cast<std::uint32_t>(position));
  }

  constexpr bool IsNone() const noexcept { return position_ == 0; }
  // Require !IsNone(): the position (from 1), and the record's row (from 0).
  constexpr std::size_t Position() const noexcept { return position_; }
  constexpr std::size_t Row() const noexcept { return position_ - 1; }

  friend constexpr bool operator==(RecordPosition, RecordPosition) noexcept = default;

 private:
  constexpr explicit RecordPosition(std::uint32_t position) noexcept : position_(position) {}
  std::uint32_t position_ = 0;
};

// The match in an existing file of each control point, by point.
using MatchList = std::vector<RecordPosition>;

}  // namespace quorvane

#endif  // QUORVANE_RECORDS_RECORD_POSITION_H_
