#include "cli/backup_control.h"

#include <filesystem>
#include <string_view>

#include "io/native_path.h"

namespace quorvane {
namespace {

struct StyleName {
  std::string_view name;
  BackupStyle style;
};

constexpr StyleName kStyleNames[] = {
    {"none", BackupStyle::kNone},         {"off", BackupStyle::kNone},
    {"simple", BackupStyle::kSimple},     {"never", BackupStyle::kSimple},
    {"existing", BackupStyle::kExisting}, {"nil", BackupStyle::kExisting},
    {"numbered", BackupStyle::kNumbered}, {"t", BackupStyle::kNumbered},
};

// The style `text` names, or why it names none; `source` says where it came
// from. A start of names that all mean one style names that style.
std::string ParseStyle(std::string_view text, std::string_view source, BackupStyle& style) {
  std::optional<BackupStyle> found;
  bool ambiguous = false;
  for (const StyleName& known : kStyleNames) {
    if (known.name == text) {
      style = known.style;
      return "";
    }
    if (!known.name.starts_with(text)) continue;
    ambiguous = ambiguous || (found.has_value() && *found != known.style);
    found = known.style;
  }
  if (found.has_value() && !ambiguous) {
    style = *found;
    return "";
  }
  return std::string(ambiguous ? "ambiguous" : "invalid") + " argument '" + std::string(text) +
         "' for " + std::string(source) +
         " (none or off, simple or never, existing or nil, numbered or t)";
}

// A suffix GNU programs accept: not empty, and no folder in it.
bool UsableSuffix(const std::optional<std::string>& suffix) {
  constexpr auto kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);
  return suffix.has_value() && !suffix->empty() && suffix->find('/') == std::string::npos &&
         suffix->find(kSeparator) == std::string::npos;
}

}  // namespace

std::string ChooseBackup(const BackupRequest& request, const CliEnvironment& environment,
                         BackupChoice& choice) {
  choice = BackupChoice();
  if (!request.requested) return "";
  const auto given = [](const std::optional<std::string>& text) { return text.has_value() && !text->empty(); };
  const bool from_option = given(request.control);
  if (from_option || given(environment.version_control)) {
    const std::string& text = from_option ? *request.control : *environment.version_control;
    if (std::string problem = ParseStyle(text, from_option ? "--backup" : "VERSION_CONTROL", choice.style);
        !problem.empty()) {
      return problem;
    }
  } else {
    choice.style = BackupStyle::kExisting;
  }
  // -S with an unusable suffix means "~", not the variable's.
  const std::optional<std::string>& suffix =
      request.suffix.has_value() ? request.suffix : environment.simple_backup_suffix;
  if (UsableSuffix(suffix)) choice.suffix = PathFromUtf8(*suffix);
  return "";
}

}  // namespace quorvane
