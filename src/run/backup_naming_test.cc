#include "run/backup_naming.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/generation_fixture.h"

namespace quorvane {
namespace {

// Each style against the backups a folder already holds.
TEST(BackupNamingTest, StyleAndFolderTable) {
  struct Case {
    std::vector<std::string> there;  // names in the folder beside f
    BackupStyle style;
    std::string suffix;
  };
  const std::vector<std::string> none;
  // Not numbered backups of f: leading zero, not digits, another file, no number.
  const std::vector<std::string> look_alike = {"f.~02~", "f.~3x~", "g.~50~", "f.~~", "f~", "ff.~7~"};
  const std::vector<std::string> some = {"f.~1~", "f.~9~", "f.~10~", "f.~2~"};
  const Case cases[] = {
      {none, BackupStyle::kNone, ""},
      {some, BackupStyle::kSimple, ".bak"},
      {none, BackupStyle::kNumbered, ".~1~"},
      {look_alike, BackupStyle::kNumbered, ".~1~"},
      {some, BackupStyle::kNumbered, ".~11~"},
      {{"f.~99~"}, BackupStyle::kNumbered, ".~100~"},
      {{"f.~18446744073709551616~"}, BackupStyle::kNumbered, ".~18446744073709551617~"},
      {none, BackupStyle::kExisting, ".bak"},
      {look_alike, BackupStyle::kExisting, ".bak"},
      {some, BackupStyle::kExisting, ".~11~"},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    const auto path = dir.Write("f", "previous");
    for (const std::string& name : c.there) dir.Write(name, "");
    EXPECT_EQ(BackupSuffixFor(path, {c.style, ".bak"}).string(), c.suffix)
        << static_cast<int>(c.style) << " " << (c.there.empty() ? "" : c.there[0]);
  }
}

}  // namespace
}  // namespace quorvane
