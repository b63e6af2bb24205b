// The Windows programs' own descriptions of themselves: a manifest and a
// version block in each. Without a manifest a console program gets no long
// paths and is taken for one written for an older Windows.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace quorvane {
namespace {

namespace fs = std::filesystem;

// The manifest built into `program`; empty when it has none.
std::string ManifestOf(const fs::path& program) {
  // Mapped as data, so none of the program's code runs and its DLLs are not loaded; the handle
  // serves only to look up resources.
  const HMODULE module =
      LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) return {};
  std::string text;
  constexpr WORD kManifestType = 24;  // RT_MANIFEST
  // Resource ID 1 is where Windows looks for an executable's own manifest.
  if (const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(kManifestType))) {
    const HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    // The resource is not null-terminated, so its size must be given. The bytes lie in the mapped
    // module and have to be copied before FreeLibrary unmaps it.
    if (bytes != nullptr) text.assign(static_cast<const char*>(bytes), SizeofResource(module, found));
  }
  FreeLibrary(module);
  return text;
}

// The text of `name` in the version block `block` (English, UTF-16).
std::wstring VersionText(const std::vector<char>& block, const wchar_t* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  // For a string, `length` counts characters with the closing null: "1.2.3" gives 6, and 5 are
  // kept. Turning away 0 first keeps `length - 1` from wrapping around. `value` points into
  // `block`, so the text is copied out.
  if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || length == 0) return {};
  return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

TEST(ProgramResourcesTest, EachProgramCarriesItsManifestAndTheProjectsVersion) {
  const std::string version = QUORVANE_VERSION;
  // Widens char by char, which holds for ASCII text only.
  const std::wstring wide_version(version.begin(), version.end());
  unsigned major = 0, minor = 0, patch = 0;
  ASSERT_EQ(std::sscanf(version.c_str(), "%u.%u.%u", &major, &minor, &patch), 3) << version;
  std::vector<fs::path> programs = {QUORVANE_CLI_PATH};
#ifdef QUORVANE_WINDOW_PATH
  programs.emplace_back(QUORVANE_WINDOW_PATH);
#endif
  for (const fs::path& program : programs) {
    const std::string manifest = ManifestOf(program);
    EXPECT_NE(manifest.find("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/"
                            "WindowsSettings\">true</longPathAware>"),
              std::string::npos)
        << program << ":\n" << manifest;
    for (const char* windows : {"35138b9a-5d96-4fbd-8e2d-a2440225f93a",    // 7
                                "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38",    // 8
                                "1f676c76-80e1-4239-95bb-83d0f6d0da78",    // 8.1
                                "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"}) {  // 10 and 11
      EXPECT_NE(manifest.find(windows), std::string::npos) << program << " lacks " << windows;
    }
    // Manifest versions have four parts, so 1.2.3 must stand there as 1.2.3.0.
    EXPECT_NE(manifest.find(" version=\"" + version + ".0\""), std::string::npos) << program;
    // An empty manifest would pass this check too; the searches above are what catch a missing
    // one.
    EXPECT_EQ(manifest.find("activeCodePage"), std::string::npos) << program;

    // The size is 0 when the program has no version block, and the assertion then stops the test
    // before `block` is read.
    std::vector<char> block(GetFileVersionInfoSizeW(program.c_str(), nullptr));
    ASSERT_FALSE(block.empty()) << program << " has no version block";
    ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, static_cast<DWORD>(block.size()), block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The query "\" yields the fixed-size root record. `fixed` points into `block` and is valid
    // only as long as it.
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // MAKELONG takes the low word first: 1.2.3 gives 0x00010002 here and 0x00030000 below.
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(minor, major)) << program;
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, patch)) << program;
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS) << program;
    EXPECT_TRUE(VersionText(block, L"FileVersion") == wide_version) << program;
    EXPECT_TRUE(VersionText(block, L"ProductVersion") == wide_version) << program;
    // Renaming a program's file without changing its version resource fails here.
    EXPECT_TRUE(VersionText(block, L"OriginalFilename") == program.filename().native()) << program;
    EXPECT_FALSE(VersionText(block, L"FileDescription").empty()) << program;
  }
}

}  // namespace
}  // namespace quorvane
