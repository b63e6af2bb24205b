#include "cli/process_environment.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "io/native_path.h"

#ifndef _WIN32
#include <langinfo.h>

#include <clocale>
#endif

namespace quorvane {
namespace {

// The variable's value, in UTF-8 on Windows (as the arguments are).
std::optional<std::string> Variable(const char* name) {
#ifdef _WIN32
  const wchar_t* value = _wgetenv(std::filesystem::path(name).c_str());
  if (value == nullptr) return std::nullopt;
  return Utf8FromPath(std::filesystem::path(value));
#else
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
#endif
}

#ifndef _WIN32
// Whether the user's locale writes UTF-8. The "C" locale is put back
// afterwards, so that nothing else in the run depends on the locale.
bool LocaleIsUtf8() {
  if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
  const std::string_view codeset = nl_langinfo(CODESET);
  const bool utf8 = codeset == "UTF-8" || codeset == "utf-8" || codeset == "utf8";
  std::setlocale(LC_CTYPE, "C");
  return utf8;
}
#endif

}  // namespace

CliEnvironment ProcessEnvironment() {
  CliEnvironment environment;
#ifndef _WIN32
  environment.utf8_text = LocaleIsUtf8();
  environment.lf_line_ends = true;
#endif
  environment.version_control = Variable("VERSION_CONTROL");
  environment.simple_backup_suffix = Variable("SIMPLE_BACKUP_SUFFIX");
  return environment;
}

}  // namespace quorvane
