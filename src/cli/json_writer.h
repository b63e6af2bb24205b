#ifndef QUORVANE_CLI_JSON_WRITER_H_
#define QUORVANE_CLI_JSON_WRITER_H_

#include <functional>
#include <string>
#include <string_view>

#include "errors/generation_error.h"
#include "run/generation_run.h"

namespace quorvane {

// Appends `text` to `json` as a JSON string: quotes, backslashes and
// control characters escaped, valid UTF-8 kept as it is, each byte that is
// not part of valid UTF-8 (a POSIX file name's) as \ufffd.
void AppendJsonString(std::string& json, std::string_view text);

// The --report=json object of a run that stopped with `error`, with a line
// end: {"error":{"number":N,"description":"...","note":"...","role":"...",
// "path":"..."}}, note, role and path only where the error has them.
std::string JsonError(const GenerationError& error);

// Hands `write` the --report=json object of a successful run, a piece at a
// time so that a large run's lists are never held twice, ending in a line
// end: {"dat":FILE,"dis":FILE} with FILE {"path":"...","added":[...],
// "added_count":N,"removed":[...],"removed_count":N}, and with `check`
// also "would_change":true|false. Returns the first nonzero `write` result,
// else 0.
int WriteJsonOutcome(const RunOutcome& outcome, const RunPaths& paths, bool check,
                     const std::function<int(std::string_view)>& write);

}  // namespace quorvane

#endif  // QUORVANE_CLI_JSON_WRITER_H_
