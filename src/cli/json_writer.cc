/*
 * Builds JSON text by appending to one string, either as a whole error object or as an outcome
 * handed to a callback in pieces. Every string value passes through AppendJsonString, which relies
 * on Utf8SequenceLength to tell valid sequences from stray bytes. For an outcome, the buffer and
 * the first nonzero callback result are shared by both file objects, so their order fixes the
 * output order.
 */
#include "cli/json_writer.h"

#include <cstddef>

#include "io/native_path.h"
#include "text/utf8_from_windows1252.h"

namespace quorvane {
namespace {

// The length of the valid UTF-8 sequence at the start of `text`, or 0.
std::size_t Utf8SequenceLength(std::string_view text) {
  // `text` must not be empty, since the lead byte is read before any size check.
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;  // the second byte's range, narrowed where needed
  unsigned char high = 0xBF;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  // The size test comes first so that a cut-off sequence is never read past its end. E0 80 80
  // fails here, as 80 is below the narrowed low of A0.
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

void AppendFile(std::string& json, std::string_view name, const FileOutcome& file,
                const std::filesystem::path& path, bool check,
                const std::function<int(std::string_view)>& write, int& result) {
  constexpr std::size_t kPieceBytes = 1 << 16;
  const auto list = [&](std::string_view key, const IdentifierList& ids) {
    json += ",\"";
    (json += key) += "\":[";
    for (std::size_t i = 0; i < ids.Count(); ++i) {
      if (i != 0) json += ',';
      AppendJsonString(json, Utf8FromWindows1252(ids[i]));
      // The buffer is flushed only after a whole identifier, so a piece can exceed 65536 bytes but
      // never splits a string. After a nonzero result, `write` is not called again.
      if (json.size() >= kPieceBytes && result == 0) {
        result = write(json);
        json.clear();
      }
    }
    json += "],\"";
    ((json += key) += "_count\":") += std::to_string(ids.Count());
  };
  json += '"';
  (json += name) += "\":{\"path\":";
  AppendJsonString(json, Utf8FromPath(path));
  list("added", file.added);
  list("removed", file.removed);
  if (check) json += file.would_change ? ",\"would_change\":true" : ",\"would_change\":false";
  json += '}';
}

}  // namespace

void AppendJsonString(std::string& json, std::string_view text) {
  constexpr char kHex[] = "0123456789abcdef";
  json += '"';
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text[0]);
    const std::size_t length = Utf8SequenceLength(text);
    if (length == 0) {
      json += "\\ufffd";
      text.remove_prefix(1);
      continue;
    }
    if (byte == '"' || byte == '\\') {
      (json += '\\') += static_cast<char>(byte);
    } else if (byte == '\n') {
      json += "\\n";
    } else if (byte == '\r') {
      json += "\\r";
    } else if (byte == '\t') {
      json += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      ((json += "\\u00") += kHex[byte >> 4]) += kHex[byte & 0xF];
    } else {
      json += text.substr(0, length);
    }
    text.remove_prefix(length);
  }
  json += '"';
}

std::string JsonError(const GenerationError& error) {
  std::string json = "{\"error\":{\"number\":" + std::to_string(error.number()) + ",\"description\":";
  AppendJsonString(json, error.Utf8Description());
  if (!error.Utf8Note().empty()) {
    json += ",\"note\":";
    AppendJsonString(json, error.Utf8Note());
  }
  // The role decides for both members: without one, the path is left out too.
  if (!error.role().empty()) {
    json += ",\"role\":";
    AppendJsonString(json, error.role());
    json += ",\"path\":";
    AppendJsonString(json, Utf8FromPath(error.path()));
  }
  return json + "}}\n";
}

int WriteJsonOutcome(const RunOutcome& outcome, const RunPaths& paths, bool check,
                     const std::function<int(std::string_view)>& write) {
  std::string json = "{";
  int result = 0;
  AppendFile(json, "dat", outcome.dat, paths.new_dat, check, write, result);
  json += ',';
  AppendFile(json, "dis", outcome.dis, paths.new_dis, check, write, result);
  json += "}\n";
  // This last piece holds at least the closing brace, so `write` is called even when both lists
  // are empty, unless an earlier piece failed.
  return result != 0 ? result : write(json);
}

}  // namespace quorvane
