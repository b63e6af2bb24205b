#include "run/backup_naming.h"

#include <string>
#include <system_error>

namespace quorvane {

namespace fs = std::filesystem;

namespace {

using NameText = fs::path::string_type;

// The number N of a name `base`.~N~, without leading zeros as GNU programs
// write it; empty when `name` is no numbered backup of `base`.
NameText BackupNumber(const NameText& name, const NameText& base) {
  const std::size_t start = base.size() + 2;
  if (name.size() < start + 2 || name.compare(0, base.size(), base) != 0 ||
      name[base.size()] != '.' || name[base.size() + 1] != '~' || name.back() != '~') {
    return {};
  }
  const NameText number = name.substr(start, name.size() - start - 1);
  if (number.front() < '1' || number.front() > '9') return {};
  for (const auto digit : number) {
    if (digit < '0' || digit > '9') return {};
  }
  return number;
}

// `number` + 1, in decimal digits of any length.
NameText NextNumber(NameText number) {
  for (auto digit = number.rbegin(); digit != number.rend(); ++digit) {
    if (*digit != '9') {
      ++*digit;
      return number;
    }
    *digit = '0';
  }
  number.insert(number.begin(), '1');
  return number;
}

// The highest number of a numbered backup of `path`; empty when it has none.
NameText HighestBackupNumber(const fs::path& path) {
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  const NameText base = path.filename().native();
  NameText highest;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const NameText number = BackupNumber(entry->path().filename().native(), base);
    if (number.size() > highest.size() || (number.size() == highest.size() && number > highest)) {
      highest = number;
    }
  }
  return highest;
}

}  // namespace

fs::path BackupSuffixFor(const fs::path& path, const BackupChoice& choice) {
  if (choice.style == BackupStyle::kNone) return {};
  if (choice.style == BackupStyle::kSimple) return choice.suffix;
  const NameText highest = HighestBackupNumber(path);
  if (highest.empty() && choice.style == BackupStyle::kExisting) return choice.suffix;
  const NameText number = highest.empty() ? NameText(1, '1') : NextNumber(highest);
  NameText suffix(1, '.');
  suffix += '~';
  suffix += number;
  suffix += '~';
  return fs::path(suffix);
}

}  // namespace quorvane
