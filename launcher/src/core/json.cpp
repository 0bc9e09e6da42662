#include "core/json.h"

#include <vector>

namespace qv {

std::string to_text(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string to_text(const ordered_json& value) {
  return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

ordered_json as_answer(const json& value) { return ordered_json(value); }

std::optional<json> parse_json(std::string_view text) {
  json value = json::parse(text.begin(), text.end(), nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::optional<JsonWithDuplicates> parse_json_noting_duplicates(std::string_view text) {
  JsonWithDuplicates out;
  std::vector<std::set<std::string>> open_objects;
  std::string top_member, second_member;  // the members being read at depths 1 and 2
  const json::parser_callback_t watch = [&](int depth, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        open_objects.emplace_back();
        break;
      case json::parse_event_t::object_end:
        if (!open_objects.empty()) open_objects.pop_back();
        break;
      case json::parse_event_t::key: {
        std::string key = parsed.get<std::string>();
        if (depth == 1) {
          top_member = key;
          second_member.clear();
        } else if (depth == 2) {
          second_member = key;
        }
        if (!open_objects.empty() && !open_objects.back().insert(key).second) {
          out.members_with_duplicate_keys.insert(top_member);
          if (depth > 2 && !second_member.empty()) out.members_with_duplicate_keys.insert(top_member + "/" + second_member);
        }
        break;
      }
      default:
        break;
    }
    return true;
  };
  out.value = json::parse(text.begin(), text.end(), watch, false);
  if (out.value.is_discarded()) return std::nullopt;
  return out;
}

std::optional<json> parse_json_unique_keys(std::string_view text) {
  auto parsed = parse_json_noting_duplicates(text);
  if (!parsed || !parsed->members_with_duplicate_keys.empty()) return std::nullopt;
  return std::move(parsed->value);
}

}  // namespace qv
