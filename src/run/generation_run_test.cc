#include "run/generation_run.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <vector>

#include "io/native_path.h"
#include "testing/generation_fixture.h"

#ifdef __GLIBC__
#include <pthread.h>
#endif

namespace quorvane {
namespace {

namespace fs = std::filesystem;

class GenerationRunTest : public testing::Test {
 protected:
  void SetUp() override {
    paths_ = {dir_.Write("export.xml", ExportXml({R"(ControlPointID="1" NextDownCP="2")",
                                                  R"(ControlPointID="2")"})),
              dir_.Write("in.dat", kDat), dir_.path() / "new.dat", dir_.Write("in.dis", kDis),
              dir_.path() / "new.dis"};
  }

  void ExpectInputsUnchanged() {
    EXPECT_EQ(ScratchDirectory::Read(paths_.existing_dat), kDat);
    EXPECT_EQ(ScratchDirectory::Read(paths_.existing_dis), kDis);
  }

  static constexpr const char* kDat = "CP     1\nCP     3\n";
  static constexpr const char* kDis = "WP     1\nWP     2\n";
  ScratchDirectory dir_;
  RunPaths paths_;
};

TEST_F(GenerationRunTest, JoinsTheReportsWithCrLf) {
  // The .DAT report ends with a listed identifier, so an empty line follows.
  EXPECT_EQ(RunGeneration(paths_),
            "The following CP IDs were added to DAT file:\r\n     2\r\n"
            "The following CP IDs were removed from DAT file:\r\n     3\r\n"
            "\r\n"
            "No CP IDs were added to DIS file:\r\n"
            "No CP IDs were removed from DIS file:");
  EXPECT_EQ(ScratchDirectory::Read(paths_.new_dat),
            "CP     1       2" + std::string(64, ' ') + "\r\nCP     2     OUT\r\n");
  EXPECT_EQ(ScratchDirectory::Read(paths_.new_dis), CrLfLines({"WP     1" + std::string(32, ' '),
                                                              "WP     2" + std::string(32, ' ')}));
  ExpectInputsUnchanged();
}

TEST_F(GenerationRunTest, DisErrorLeavesTheNewDatComplete) {
  dir_.Write("in.dis", "WP     1\nWP  1.00\n");
  const GenerationError error = CaptureError([&] { RunGeneration(paths_); });
  EXPECT_EQ(error.number(), 1011);
  EXPECT_EQ(error.description(), "Duplicate Entry for CP ID found in DIS file:      1");
  EXPECT_EQ(ScratchDirectory::Read(paths_.new_dat),
            "CP     1       2" + std::string(64, ' ') + "\r\nCP     2     OUT\r\n");
  EXPECT_FALSE(fs::exists(paths_.new_dis));
}

TEST_F(GenerationRunTest, NewPathNamingAnotherFileStopsBeforeAnythingIsReadOrWritten) {
  const fs::path other_spelling = dir_.path() / "sub" / ".." / "in.dat";
  const fs::path trailing_separator = paths_.existing_dis.string() + "/";
  const fs::path up_from_below = paths_.existing_dat / "x" / "..";
  const fs::path hard_link = dir_.path() / "hard.xml";
  fs::create_hard_link(paths_.xml_export, hard_link);

  struct Clash {
    fs::path RunPaths::*field;
    fs::path value;
  };
  std::vector<Clash> clashes = {
      {&RunPaths::new_dat, paths_.xml_export},  {&RunPaths::new_dat, other_spelling},
      {&RunPaths::new_dat, paths_.existing_dis}, {&RunPaths::new_dat, paths_.new_dis},
      {&RunPaths::new_dis, hard_link},           {&RunPaths::new_dis, paths_.existing_dat},
      {&RunPaths::new_dis, trailing_separator},  {&RunPaths::new_dat, up_from_below},
      {&RunPaths::new_dis, paths_.new_dat.string() + "/"},
  };
  // Where the system cannot make symbolic links (Wine), the hard link above
  // shows the same fault.
  const fs::path link = dir_.path() / "link.dis";
  std::error_code link_error;
  fs::create_symlink(paths_.existing_dis, link, link_error);
  if (!link_error) clashes.push_back({&RunPaths::new_dis, link});
  if (kWindowsPaths) {
    // Another spelling of the same name under Windows rules.
    fs::path::string_type upper_case = paths_.existing_dat.native();
    for (fs::path::value_type& c : upper_case) {
      if (c >= 'a' && c <= 'z') c = static_cast<fs::path::value_type>(c - 'a' + 'A');
    }
    clashes.push_back({&RunPaths::new_dat, fs::path(upper_case)});
    clashes.push_back({&RunPaths::new_dis, paths_.new_dat.generic_string()});
  }
  for (const Clash& clash : clashes) {
    RunPaths paths = paths_;
    paths.*clash.field = clash.value;
    const GenerationError error = CaptureError([&] { RunGeneration(paths); });
    EXPECT_EQ(error.number(), kErrorPathClash) << clash.value;
    EXPECT_NE(error.description().find("'" + clash.value.string() + "'"), std::string::npos)
        << error.description();
    EXPECT_FALSE(fs::exists(paths_.new_dat));
    EXPECT_FALSE(fs::exists(paths_.new_dis));
    ExpectInputsUnchanged();
  }
}

// A thread the system cannot start (a process or address-space limit) ends
// the run as memory exhaustion does, before any file is written.
TEST_F(GenerationRunTest, ThreadThatCannotStartIsOutOfMemory) {
#ifdef __GLIBC__
  pthread_attr_t saved;
  ASSERT_EQ(pthread_getattr_default_np(&saved), 0);
  struct Restore {
    pthread_attr_t* saved;
    ~Restore() {
      pthread_setattr_default_np(saved);
      pthread_attr_destroy(saved);
    }
  } restore{&saved};
  pthread_attr_t unstartable;
  pthread_attr_init(&unstartable);
  // No address space holds such a stack: every new thread fails to start.
  pthread_attr_setstacksize(&unstartable, std::size_t{1} << 60);
  ASSERT_EQ(pthread_setattr_default_np(&unstartable), 0);
  pthread_attr_destroy(&unstartable);
  const GenerationError error = CaptureError([&] { RunGeneration(paths_); });
  EXPECT_EQ(std::string(error.what()), "Error 7: Out of memory");
  EXPECT_FALSE(fs::exists(paths_.new_dat));
  EXPECT_FALSE(fs::exists(paths_.new_dis));
#else
  GTEST_SKIP() << "needs the GNU C library's default thread attributes";
#endif
}

}  // namespace
}  // namespace quorvane
