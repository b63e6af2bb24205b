#ifndef QUORVANE_UI_TEXT_CONVERSION_H_
#define QUORVANE_UI_TEXT_CONVERSION_H_

#include <filesystem>
#include <string_view>

#include <QString>

namespace quorvane {

// Windows-1252 bytes (the core's reports and error descriptions) as the
// characters they stand for.
QString FromWindows1252(std::string_view bytes);

// A path typed into or chosen for a text box, as the file system spells it,
// so that names with spaces and letters outside ASCII reach the right file.
std::filesystem::path ToFileSystemPath(const QString& text);

}  // namespace quorvane

#endif  // QUORVANE_UI_TEXT_CONVERSION_H_
