/*
 * Each reader first checks failure_, then looks its key up through member, which returns null for
 * any key when the arguments are not an object. Once a failure is held, every later read returns
 * an empty value without touching the arguments. A command can therefore read all its keys in
 * order and check failure() once at the end.
 */
#include "app/args.h"

namespace qv {

Failure argument_failure(std::string_view command, std::string_view key, std::string_view reason) {
  return fail("invalid args `" + std::string(key) + "` for command `" + std::string(command) +
              "`: " + std::string(reason));
}

const json* ArgReader::member(std::string_view key) const {
  if (!args_.is_object()) return nullptr;
  const auto it = args_.find(key);
  return it == args_.end() ? nullptr : &*it;
}

void ArgReader::refuse(std::string_view key, std::string_view reason) {
  // Only the first refusal is stored, so the message names the earliest bad key in the command's
  // reading order, even when later readers refuse as well.
  if (!failure_) failure_ = argument_failure(command_, key, reason);
}

const json* ArgReader::required(std::string_view key) {
  if (failure_) return nullptr;
  const json* value = member(key);
  if (value == nullptr) {
    refuse(key, "missing required key " + std::string(key));
    return nullptr;
  }
  // A null that is present gets its own reason, separate from a missing key; optional_text and
  // optional_value treat null the same as absence instead.
  if (value->is_null()) {
    refuse(key, "null is not allowed for " + std::string(key));
    return nullptr;
  }
  return value;
}

std::string ArgReader::text(std::string_view key) {
  const json* value = required(key);
  if (value == nullptr) return {};
  if (!value->is_string()) {
    refuse(key, "expected a string");
    return {};
  }
  return value->get<std::string>();
}

std::optional<std::string> ArgReader::optional_text(std::string_view key) {
  if (failure_) return std::nullopt;
  const json* value = member(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (!value->is_string()) {
    refuse(key, "expected a string or null");
    return std::nullopt;
  }
  return value->get<std::string>();
}

std::vector<std::string> ArgReader::text_list(std::string_view key) {
  const json* value = required(key);
  if (value == nullptr) return {};
  if (!value->is_array()) {
    refuse(key, "expected an array of strings");
    return {};
  }
  std::vector<std::string> out;
  out.reserve(value->size());
  // A single non-string element discards the whole list: the strings already copied are dropped
  // and {} is returned, so ["a", 1] gives an empty vector plus a failure.
  for (const auto& element : *value) {
    if (!element.is_string()) {
      refuse(key, "expected an array of strings");
      return {};
    }
    out.push_back(element.get<std::string>());
  }
  return out;
}

std::optional<json> ArgReader::optional_value(std::string_view key) {
  if (failure_) return std::nullopt;
  const json* value = member(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  return *value;
}

}  // namespace qv
