// app/args.h — reading a command's named arguments by kind. Pure; any thread.
//
// Arguments are read in a fixed order per command; the first bad one is the
// failure, later reads then do nothing. The failure text names the command and
// the key. Members a command does not read are ignored; arguments that are not
// an object count as an empty object.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"

namespace qv {

// "invalid args `<key>` for command `<command>`: <reason>"
Failure argument_failure(std::string_view command, std::string_view key, std::string_view reason);

class ArgReader {
 public:
  ArgReader(std::string_view command, const json& args) : command_(command), args_(args) {}

  // A JSON string; absent, null or another type fails.
  std::string text(std::string_view key);
  // A JSON string, or nothing when absent or null; another type fails.
  std::optional<std::string> optional_text(std::string_view key);
  // A JSON array of strings; absent, null, another type or a non-string element fails.
  std::vector<std::string> text_list(std::string_view key);
  // Any JSON value unchanged; nothing when absent or null.
  std::optional<json> optional_value(std::string_view key);
  // The raw member for kinds read elsewhere (a list of DlItem); absent or null fails.
  const json* required(std::string_view key);
  // Records a failure for `key` (a kind read elsewhere refused the value).
  void refuse(std::string_view key, std::string_view reason);

  const std::optional<Failure>& failure() const { return failure_; }

 private:
  const json* member(std::string_view key) const;

  std::string_view command_;
  const json& args_;
  std::optional<Failure> failure_;
};

}  // namespace qv
