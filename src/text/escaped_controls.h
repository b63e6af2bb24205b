#ifndef QUORVANE_TEXT_ESCAPED_CONTROLS_H_
#define QUORVANE_TEXT_ESCAPED_CONTROLS_H_

#include <string>
#include <string_view>

namespace quorvane {

// `text` (UTF-8, or a file name's own bytes) with each control character
// written as an escape, so that it shows as plain text on one line and no
// terminal acts on it: \n, \r, \t, other C0 controls and DEL as \xNN, a C1
// control (U+0080-U+009F) as the \xNN of both its UTF-8 bytes. Backslashes
// stay as they are.
std::string EscapeControls(std::string_view text);

// The same for the C1 controls alone, for UTF-8 text whose line ends stay.
std::string EscapeC1Controls(std::string_view utf8);

}  // namespace quorvane

#endif  // QUORVANE_TEXT_ESCAPED_CONTROLS_H_
