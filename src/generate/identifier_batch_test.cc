#include "generate/identifier_batch.h"

#include <gtest/gtest.h>

#include <string>

#include "generate/dat_generator.h"
#include "generate/dis_generator.h"
#include "testing/faulty_file_system.h"
#include "testing/generation_fixture.h"

namespace quorvane {
namespace {

struct ReaderCase {
  std::string_view name;
  std::string_view record_type;
  void (*read)(const std::filesystem::path&, FileSystem&);
  std::string_view duplicate_text;
};

const ReaderCase kReaders[] = {
    {"dat", "CP", [](const auto& path, FileSystem& fs) { ReadCPRecords(path, fs); },
     "Duplicate Entry for CP ID found in DAT file:"},
    {"dis", "WP", [](const auto& path, FileSystem& fs) { ReadWPRecords(path, fs); },
     "Duplicate Entry for CP ID found in DIS file:"},
};

// A run in turn meets a duplicate at its record: an error of the file met
// later (a failed read, a change seen at the end, a failed close) must not
// come first, although identifiers are registered a batch at a time.
TEST(IdentifierBatchTest, DuplicateComesBeforeLaterErrorsOfTheFile) {
  const InjectedFault kLaterFaults[] = {{FileOperation::kRead, 3},
                                        {FileOperation::kStamp, 2},
                                        {FileOperation::kClose, 1}};
  ScratchDirectory dir;
  for (const ReaderCase& reader : kReaders) {
    const std::string type(reader.record_type);
    const auto path = dir.Write("in." + std::string(reader.name),
                                type + "     1\n" + type + " 1.0\n" + type + "     2\n");
    for (const InjectedFault& fault : kLaterFaults) {
      FaultyFileSystem file_system(fault);
      const GenerationError error = CaptureError([&] { reader.read(path, file_system); });
      EXPECT_EQ(error.number(), 1011) << reader.name << " " << FileOperationName(fault.operation);
      EXPECT_EQ(error.description(), std::string(reader.duplicate_text) + "      1");
    }
  }
}

// The first duplicate is the one named, wherever batches begin and end.
TEST(IdentifierBatchTest, NamesTheFirstDuplicateAcrossBatches) {
  KeyedCollection ids;
  IdentifierBatch batch(ids, DuplicateOf::kDatFile);
  const GenerationError error = CaptureError([&] {
    batch.ReadAll([&] {
      // Identifier 1300 repeats 700, a few batches back.
      for (int i = 0; i < 2000; ++i) batch.Add(std::to_string(i == 1300 ? 700 : i));
      return 0;
    });
  });
  EXPECT_EQ(error.number(), 1011);
  EXPECT_EQ(error.description(), "Duplicate Entry for CP ID found in DAT file:    700");
  EXPECT_EQ(ids.Count(), 1300u);
}

}  // namespace
}  // namespace quorvane
