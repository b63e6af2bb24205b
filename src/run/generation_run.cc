#include "run/generation_run.h"

#include "generate/control_point_source.h"
#include "generate/dat_generator.h"
#include "generate/dis_generator.h"
#include "generate/file_roles.h"
#include "generate/path_guard.h"

namespace quorvane {

std::string RunGeneration(const RunPaths& paths, FileSystem& file_system) {
  const NamedFile xml_export{paths.xml_export, kXmlExportRole};
  const NamedFile existing_dat{paths.existing_dat, kExistingDatRole};
  const NamedFile existing_dis{paths.existing_dis, kExistingDisRole};
  const NamedFile new_dis{paths.new_dis, kNewDisRole};
  GuardNewPath({paths.new_dat, kNewDatRole}, {xml_export, existing_dat, existing_dis, new_dis});
  GuardNewPath(new_dis, {xml_export, existing_dat, existing_dis});

  // Both generators share one load of the export.
  const ControlPointTable control_points = LoadExportTable(paths.xml_export);
  const std::string dat_report =
      GenerateDATFile(control_points, paths.existing_dat, paths.new_dat, file_system);
  const std::string dis_report =
      GenerateDISFile(control_points, paths.existing_dis, paths.new_dis, file_system);
  return dat_report + "\r\n" + dis_report;
}

}  // namespace quorvane
