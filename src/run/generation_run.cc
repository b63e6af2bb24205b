#include "run/generation_run.h"

#include <exception>
#include <future>
#include <optional>
#include <utility>

#include "generate/control_point_source.h"
#include "generate/dat_generator.h"
#include "generate/dis_generator.h"
#include "generate/file_roles.h"
#include "generate/path_guard.h"
#include "records/generation_error.h"

namespace quorvane {
namespace {

// The records of both existing files, read ahead; an error is kept to be
// raised where a run that reads them in turn would meet it. The .DIS file is
// not read once the .DAT file has failed, as a run in turn never gets there.
struct ExistingRecords {
  std::optional<ExistingCPRecords> dat;
  std::optional<KeyedCollection> dis;
  std::exception_ptr dat_error;
  std::exception_ptr dis_error;
};

ExistingRecords ReadExistingRecords(const RunPaths& paths, FileSystem& file_system) {
  ExistingRecords existing;
  try {
    existing.dat = ReadCPRecords(paths.existing_dat, file_system);
  } catch (...) {
    existing.dat_error = std::current_exception();
    return existing;
  }
  try {
    existing.dis = ReadWPRecords(paths.existing_dis, file_system);
  } catch (...) {
    existing.dis_error = std::current_exception();
  }
  return existing;
}

}  // namespace

std::string RunGeneration(const RunPaths& paths, FileSystem& file_system) {
  const NamedFile xml_export{paths.xml_export, kXmlExportRole};
  const NamedFile existing_dat{paths.existing_dat, kExistingDatRole};
  const NamedFile existing_dis{paths.existing_dis, kExistingDisRole};
  const NamedFile new_dis{paths.new_dis, kNewDisRole};
  GuardNewPath({paths.new_dat, kNewDatRole}, {xml_export, existing_dat, existing_dis, new_dis});
  GuardNewPath(new_dis, {xml_export, existing_dat, existing_dis});

  // The existing files are only read until the new ones are written, so
  // reading them on a second thread while the export loads changes nothing
  // but the time. The file system is used by one thread at a time: this one
  // waits for the reader before touching a file through it.
  std::future<ExistingRecords> reading = std::async(
      std::launch::async, [&paths, &file_system] { return ReadExistingRecords(paths, file_system); });
  std::optional<ControlPointTable> control_points;
  std::optional<KeyedCollection> gis;
  try {
    control_points = LoadExportTable(paths.xml_export);
    gis = RegisterExportIds(*control_points, kErrorDuplicateGisForDat);
  } catch (...) {
    reading.wait();
    throw;
  }
  ExistingRecords existing = reading.get();

  if (existing.dat_error) std::rethrow_exception(existing.dat_error);
  // The .DIS generator registers the same identifiers, so it would meet no
  // duplicate that the .DAT generator has not already reported.
  KeyedCollection dis_gis = *gis;
  const std::string dat_report =
      WriteDATFile(*control_points, std::move(*gis), std::move(*existing.dat), paths.existing_dat,
                   paths.new_dat, file_system);
  existing.dat.reset();
  if (existing.dis_error) std::rethrow_exception(existing.dis_error);
  const std::string dis_report =
      WriteDISFile(*control_points, std::move(dis_gis), std::move(*existing.dis),
                   paths.existing_dis, paths.new_dis, file_system);
  return dat_report + "\r\n" + dis_report;
}

}  // namespace quorvane
