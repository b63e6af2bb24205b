#ifndef QUORVANE_GENERATE_FILE_ROLES_H_
#define QUORVANE_GENERATE_FILE_ROLES_H_

#include <string_view>

namespace quorvane {

// How messages name the five files of a run.
inline constexpr std::string_view kXmlExportRole = "XML export";
inline constexpr std::string_view kExistingDatRole = "existing .DAT file";
inline constexpr std::string_view kNewDatRole = "new .DAT file";
inline constexpr std::string_view kExistingDisRole = "existing .DIS file";
inline constexpr std::string_view kNewDisRole = "new .DIS file";
// And the backups a run may keep of the files at the new paths.
inline constexpr std::string_view kNewDatBackupRole = "backup of the new .DAT file";
inline constexpr std::string_view kNewDisBackupRole = "backup of the new .DIS file";

}  // namespace quorvane

#endif  // QUORVANE_GENERATE_FILE_ROLES_H_
