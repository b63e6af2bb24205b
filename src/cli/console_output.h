#ifndef QUORVANE_CLI_CONSOLE_OUTPUT_H_
#define QUORVANE_CLI_CONSOLE_OUTPUT_H_

// What a Windows console is given in place of the bytes a redirected stream
// gets: the UTF-16 of the text itself, so that every character of a path
// shows, whatever the console's code page.

#include <cstdio>
#include <string>
#include <string_view>

namespace quorvane {

// True when `stream` is a Windows console; always false on other systems,
// whose terminals take the bytes as they are.
bool IsConsole(std::FILE* stream);

// Writes `text` (UTF-8 when `utf8`, else Windows-1252) whole to the console
// `stream` as UTF-16. Returns 0 or the errno value of a failed write.
int WriteToConsole(std::FILE* stream, std::string_view text, bool utf8);

#ifdef _WIN32
// The UTF-16 a console is given for `text` (UTF-8 when `utf8`, else
// Windows-1252), line ends as they are.
std::wstring ConsoleText(std::string_view text, bool utf8);
#endif

}  // namespace quorvane

#endif  // QUORVANE_CLI_CONSOLE_OUTPUT_H_
