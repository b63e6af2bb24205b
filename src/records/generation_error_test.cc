#include "records/generation_error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace quorvane {
namespace {

std::filesystem::path PathOfUtf8(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The Windows-1252 description and what() are what they were before paths
// were kept apart; the UTF-8 form shows the path as given and the text's
// Windows-1252 bytes as their characters.
TEST(GenerationError, RendersPathsInEachForm) {
  struct Case {
    std::string path_utf8;
    std::string windows1252;
    std::string utf8;
  };
  const Case cases[] = {
      {"in.dat", "Cannot open 'in.dat': gone \xE9", "Cannot open 'in.dat': gone \xC3\xA9"},
      {"caf\xC3\xA9.dat", "Cannot open 'caf\xE9.dat': gone \xE9",
       "Cannot open 'caf\xC3\xA9.dat': gone \xC3\xA9"},
      {"\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.dat", "Cannot open '????.dat': gone \xE9",
       "Cannot open '\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.dat': gone \xC3\xA9"},
      {"\x80\xFF.dat", "Cannot open '??.dat': gone \xE9", "Cannot open '\x80\xFF.dat': gone \xC3\xA9"},
  };
  for (const Case& c : cases) {
#ifdef _WIN32
    if (c.path_utf8[0] == '\x80') continue;  // a Windows name is always Unicode
#endif
    const GenerationError error(
        kErrorFileSystem,
        ErrorDescription("Cannot open '").Path(PathOfUtf8(c.path_utf8)).Text("': gone \xE9"));
    EXPECT_EQ(error.description(), c.windows1252) << c.path_utf8;
    EXPECT_EQ(std::string(error.what()), "Error 75: " + c.windows1252);
    EXPECT_EQ(error.Utf8Description(), c.utf8);
    EXPECT_EQ(error.number(), kErrorFileSystem);
  }
}

TEST(GenerationError, PlainDescriptionKeepsLineEndsInBothForms) {
  const GenerationError error(kErrorDuplicateInFile, "Duplicate \x93x\x94\r\nNote: kept");
  EXPECT_EQ(error.description(), "Duplicate \x93x\x94\r\nNote: kept");
  EXPECT_EQ(error.Utf8Description(), "Duplicate \xE2\x80\x9Cx\xE2\x80\x9D\r\nNote: kept");
}

}  // namespace
}  // namespace quorvane
