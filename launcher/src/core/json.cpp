#include "core/json.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace qv {
namespace {

// The library's own float writer always reads back right but is not always
// the shortest text (20.359281437125748 for 34/167 of 100), so numbers with
// a fraction are written here; everything else is the library's.
template <class J>
void write_text(const J& value, std::string& out) {
  switch (value.type()) {
    case J::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ',';
        first = false;
        out += J(it.key()).dump(-1, ' ', false, J::error_handler_t::replace);
        out += ':';
        write_text(it.value(), out);
      }
      out += '}';
      return;
    }
    case J::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& item : value) {
        if (!first) out += ',';
        first = false;
        write_text(item, out);
      }
      out += ']';
      return;
    }
    case J::value_t::number_float: {
      const double d = value.template get<double>();
      out += std::isfinite(d) ? number_text(d) : "null";
      return;
    }
    default:
      out += value.dump(-1, ' ', false, J::error_handler_t::replace);
  }
}

// The one parse of outside text. The library's parser does not recurse, so a
// deep text costs no stack while it is read; the limit is for what is done
// with the value afterwards. Once too deep, nothing more is built.
std::optional<json> parse_within_depth(std::string_view text, const json::parser_callback_t& watch) {
  bool too_deep = false;
  const json::parser_callback_t bounded = [&](int depth, json::parse_event_t event, json& parsed) {
    if (too_deep) return false;
    // `depth` counts the containers around this one.
    if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
        depth >= MAX_JSON_DEPTH) {
      too_deep = true;
      return false;
    }
    return watch ? watch(depth, event, parsed) : true;
  };
  json value = json::parse(text.begin(), text.end(), bounded, false);
  if (too_deep || value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace

std::string number_text(double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) std::abort();
  std::string text(buffer, end);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::string to_text(const json& value) {
  std::string out;
  write_text(value, out);
  return out;
}

std::string to_text(const ordered_json& value) {
  std::string out;
  write_text(value, out);
  return out;
}

ordered_json as_answer(const json& value) { return ordered_json(value); }

std::optional<json> parse_json(std::string_view text) { return parse_within_depth(text, nullptr); }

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
  auto value = parse_within_depth(text, watch);
  if (!value) return std::nullopt;
  out.value = std::move(*value);
  return out;
}

std::optional<json> parse_json_unique_keys(std::string_view text) {
  auto parsed = parse_json_noting_duplicates(text);
  if (!parsed || !parsed->members_with_duplicate_keys.empty()) return std::nullopt;
  return std::move(parsed->value);
}

}  // namespace qv
