// core/json.h — JSON as the back end reads and writes it. Pure; any thread.
//
// `json` is a generic value: objects come out with their keys sorted (server
// replies, ErrorReply, request bodies). `ordered_json` keeps insertion order
// and is what answers are made of, so records are written in field order.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qv {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

// Compact text; bytes that are not UTF-8 become U+FFFD instead of throwing,
// since outside text can hold them. A number with a fraction is written as
// number_text writes it.
std::string to_text(const json& value);
std::string to_text(const ordered_json& value);

// A finite double as the shortest decimal text that reads back as the same
// double, with ".0" after a whole number: "25.0", "37.5", "33.33333333333333".
std::string number_text(double value);

// A generic value as an answer: its keys stay in sorted order.
ordered_json as_answer(const json& value);

// Every JSON text from outside (a server's answer, the page's arguments, a
// request line, a file read back) is read by the parsers below, and each
// refuses arrays and objects nested deeper than this: copying, comparing and
// writing a value recurse, so a depth that the text chooses would choose how
// deep the stack goes. A value at the top is at depth 1.
inline constexpr int MAX_JSON_DEPTH = 256;

// Parses one JSON text; nothing when it is not exactly one valid value (with
// nothing but JSON white space after it) or nests deeper than MAX_JSON_DEPTH.
std::optional<json> parse_json(std::string_view text);

// A parsed value, with the places where some object holds a key twice, when
// the value is an object: each of its members inside whose value a duplicate
// lies, or that is itself given twice, is noted, and under it each member of
// that value inside which the duplicate lies ({"a":{"b":{"x":1,"x":2}}} notes
// "a" with "b"; {"a":{"x":1,"x":2}} and {"a":1,"a":2} note "a" alone).
// Nothing deeper is noted, and nothing for a value that is not an object.
// Nothing as for parse_json.
struct JsonWithDuplicates {
  json value;
  std::map<std::string, std::set<std::string>> members_with_duplicate_keys;
};
std::optional<JsonWithDuplicates> parse_json_noting_duplicates(std::string_view text);

// As parse_json, but also nothing when any object, at any depth, holds the
// same key twice (the plain parser would keep the last one silently).
std::optional<json> parse_json_unique_keys(std::string_view text);

}  // namespace qv
