/*
 * Converts text between Qt's strings and the forms used outside the window: Windows-1252 bytes
 * coming in, file system paths going out.
 */
#include "ui/text_conversion.h"

#include <QFile>

#include "records/windows1252_from_utf8.h"

namespace quorvane {

QString FromWindows1252(std::string_view bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (const char byte : bytes) {
    // Where char is signed, bytes from 0x80 up would be negative without the cast.
    const char32_t code_point = CodePointOf1252Byte(static_cast<unsigned char>(byte));
    // Every Windows-1252 character lies in the Basic Multilingual Plane.
    text.append(QChar(static_cast<char16_t>(code_point)));
  }
  return text;
}

std::filesystem::path ToFileSystemPath(const QString& text) {
#ifdef _WIN32
  return std::filesystem::path(text.toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(text).toStdString());
#endif
}

}  // namespace quorvane
