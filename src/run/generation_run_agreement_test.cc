// The run loads the export once and prepares on a second thread, chunk by
// chunk; each generator called alone loads the whole export and works in
// turn. Both must give the same bytes and the same errors, including for
// exports that span several chunks and files that lack records.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "generate/dat_generator.h"
#include "generate/dis_generator.h"
#include "records/chunked_rows.h"
#include "run/generation_run.h"
#include "testing/generation_fixture.h"

namespace quorvane {
namespace {

struct Inputs {
  std::string xml;
  std::string dat;
  std::string dis;
};

// `points` control points with identifiers in mixed letter case, some
// attributes missing or odd, and files sharing most identifiers with the
// export, some only by letter case, with other lines between the records.
Inputs MakeInputs(std::size_t points, std::uint32_t seed) {
  std::uint32_t state = seed;
  auto next = [&state](std::uint32_t bound) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % bound;
  };
  auto id = [](std::size_t k) {
    return k % 7 == 0 ? "c" + std::to_string(k) : std::to_string(k + 1);
  };
  Inputs in{"<?xml version=\"1.0\"?>\n<Export>\n", "T1 agreement\r\n", "T1 agreement\n"};
  for (std::size_t k = 0; k < points; ++k) {
    in.xml += "<ControlPoint ControlPointID=\"" + id(k) + "\"";
    if (next(10) != 0) in.xml += " NextDownCP=\"" + (next(20) == 0 ? "-1" : id(next(points))) + "\"";
    if (next(10) != 0) in.xml += " DrainageArea=\"" + std::to_string(next(100000)) + ".05\"";
    in.xml += " curvenumber=\"7" + std::to_string(next(10)) + ".25\" MeanPrecip=\"3e1\"";
    in.xml += " Multiplier=\"" + std::string(next(5) == 0 ? "n/a" : "0.995") + "\"/>\n";
  }
  in.xml += "</Export>\n";
  // The files know a shifted range: the export adds some and drops others.
  for (std::size_t k = points / 5; k < points + points / 5; ++k) {
    std::string file_id = id(k);
    if (k % 11 == 0) file_id[0] = file_id[0] == 'c' ? 'C' : file_id[0];  // same key, not the same item
    const std::string column = std::string(6 - std::min<std::size_t>(6, file_id.size()), ' ') + file_id;
    if (next(8) == 0) in.dat += "** note\r\n";
    in.dat += "CP" + column + "     999    1.25  0.0125       B       3       1     1.0    0.95      R" +
              std::to_string(next(9)) + "\r\n";
    in.dis += "WP" + column + "    12.0    74.0    31.0    1.00\n";
    if (next(8) == 0) in.dis += "ZZ other\n";
  }
  in.dat += "ED\r\n";
  return in;
}

class GenerationRunAgreementTest : public testing::Test {
 protected:
  // Runs both ways on `in` and expects the same outcome.
  void ExpectAgreement(const Inputs& in) {
    const RunPaths run{dir_.Write("export.xml", in.xml), dir_.Write("in.dat", in.dat),
                       dir_.path() / "run.dat", dir_.Write("in.dis", in.dis),
                       dir_.path() / "run.dis"};
    std::string run_outcome;
    std::string alone_outcome;
    try {
      run_outcome = RunGeneration(run);
    } catch (const GenerationError& error) {
      run_outcome = error.what();
    }
    try {
      alone_outcome = GenerateDATFile(run.xml_export, run.existing_dat, dir_.path() / "alone.dat");
      alone_outcome += "\r\n" +
                       GenerateDISFile(run.xml_export, run.existing_dis, dir_.path() / "alone.dis");
    } catch (const GenerationError& error) {
      alone_outcome = error.what();
    }
    EXPECT_EQ(run_outcome, alone_outcome);
    for (const char* name : {".dat", ".dis"}) {
      const auto run_file = dir_.path() / (std::string("run") + name);
      const auto alone_file = dir_.path() / (std::string("alone") + name);
      ASSERT_EQ(std::filesystem::exists(run_file), std::filesystem::exists(alone_file)) << name;
      if (std::filesystem::exists(run_file)) {
        EXPECT_TRUE(ScratchDirectory::Read(run_file) == ScratchDirectory::Read(alone_file)) << name;
      }
    }
  }

  ScratchDirectory dir_;
};

constexpr std::size_t kSeveralChunks = 2 * ChunkedRows::kChunkRows + 1234;

TEST_F(GenerationRunAgreementTest, ExportOfSeveralChunks) {
  ExpectAgreement(MakeInputs(kSeveralChunks, 1));
}

TEST_F(GenerationRunAgreementTest, FilesWithoutRecordsTakeNoBlock) {
  Inputs in = MakeInputs(kSeveralChunks, 2);
  in.dat = "T1 no records\r\nED\r\n";
  in.dis = "";
  ExpectAgreement(in);
}

TEST_F(GenerationRunAgreementTest, ErrorsComeInTheSameOrder) {
  Inputs in = MakeInputs(kSeveralChunks, 3);
  // A duplicate in the last chunk of the export outranks one in each file.
  const std::string duplicated = "<ControlPoint ControlPointID=\"0002\"/>\n</Export>";
  Inputs duplicate_everywhere = in;
  duplicate_everywhere.xml.replace(duplicate_everywhere.xml.rfind("</Export>"), 9, duplicated);
  duplicate_everywhere.dat += duplicate_everywhere.dat.substr(duplicate_everywhere.dat.find("CP"), 81);
  ExpectAgreement(duplicate_everywhere);
  // A duplicate in the .DIS file comes after the new .DAT file is written.
  Inputs duplicate_in_dis = in;
  duplicate_in_dis.dis += duplicate_in_dis.dis.substr(duplicate_in_dis.dis.find("WP"), 41);
  ExpectAgreement(duplicate_in_dis);
}

}  // namespace
}  // namespace quorvane
