#include "core/json.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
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

enum class DuplicateKeys { allowed, noted, refused };

// Reads a text's structure before it is parsed: how deep it nests and, when
// asked, which objects hold a key twice. The library's parser with a
// callback, which could do this in the same pass, looks through the whole
// enclosing array each time an object in it ends, so for an array of many
// objects (a large catalogue, a registry store of many keys) its time grows
// with the square of the array's length. A walk of its own and a plain parse
// after it are both linear.
//
// A member name is long when the text chooses, so each one is copied or
// compared only as often as the text holds it: a place is noted once per
// member read, however many duplicates lie inside it, and the path to a place
// is kept as its two names, never joined.
class StructureWalk final : public json::json_sax_t {
 public:
  StructureWalk(DuplicateKeys duplicates, JsonWithDuplicates* noting)
      : duplicates_(duplicates), noting_(noting) {}

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(json::number_integer_t) override { return true; }
  bool number_unsigned(json::number_unsigned_t) override { return true; }
  bool number_float(json::number_float_t, const json::string_t&) override { return true; }
  bool string(json::string_t&) override { return true; }
  bool binary(json::binary_t&) override { return true; }
  bool start_object(std::size_t) override {
    if (duplicates_ != DuplicateKeys::allowed) open_keys_.emplace_back();
    return open();
  }
  bool end_object() override {
    if (duplicates_ != DuplicateKeys::allowed) open_keys_.pop_back();
    return close();
  }
  bool start_array(std::size_t) override { return open(); }
  bool end_array() override { return close(); }
  bool key(json::string_t& key) override {
    if (duplicates_ == DuplicateKeys::allowed) return true;
    // `depth_` counts the containers around the key, its own object included.
    if (depth_ == 1) {
      top_member_ = key;
      top_places_ = nullptr;
      second_member_.clear();
      second_noted_ = false;
    } else if (depth_ == 2) {
      second_member_ = key;
      second_noted_ = false;
    }
    if (open_keys_.back().insert(key).second) return true;
    if (duplicates_ == DuplicateKeys::refused) return false;
    note_duplicate();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // Once too deep the walk stops: nothing more is read or built.
  bool open() { return ++depth_ <= MAX_JSON_DEPTH; }
  bool close() {
    --depth_;
    return true;
  }

  void note_duplicate() {
    // Only a top-level object has members to note; a first key at depth 1
    // tells that the top is one.
    if (!top_member_.has_value()) return;
    if (top_places_ == nullptr) top_places_ = &noting_->members_with_duplicate_keys[*top_member_];
    if (depth_ > 2 && !second_member_.empty() && !second_noted_) {
      top_places_->insert(second_member_);
      second_noted_ = true;
    }
  }

  DuplicateKeys duplicates_;
  JsonWithDuplicates* noting_;
  int depth_ = 0;
  std::vector<std::set<std::string>> open_keys_;
  // The members being read at depths 1 and 2, and what is noted under them.
  std::optional<std::string> top_member_;
  std::set<std::string>* top_places_ = nullptr;
  std::string second_member_;
  bool second_noted_ = false;
};

// The one parse of outside text. The library's parser does not recurse, so a
// deep text costs no stack while it is read; the limit is for what is done
// with the value afterwards.
std::optional<json> parse_within_depth(std::string_view text, DuplicateKeys duplicates,
                                       JsonWithDuplicates* noting = nullptr) {
  // The library's reader takes a NUL byte for the end of the text, so what
  // follows one would pass unread. No JSON text holds a raw NUL (inside a
  // string it is written escaped), so a text with one is refused whole.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  StructureWalk walk(duplicates, noting);
  if (!json::sax_parse(text.begin(), text.end(), &walk)) return std::nullopt;
  json value = json::parse(text.begin(), text.end(), nullptr, false);
  if (value.is_discarded()) return std::nullopt;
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

std::optional<json> parse_json(std::string_view text) { return parse_within_depth(text, DuplicateKeys::allowed); }

std::optional<JsonWithDuplicates> parse_json_noting_duplicates(std::string_view text) {
  JsonWithDuplicates out;
  auto value = parse_within_depth(text, DuplicateKeys::noted, &out);
  if (!value) return std::nullopt;
  out.value = std::move(*value);
  return out;
}

std::optional<json> parse_json_unique_keys(std::string_view text) {
  return parse_within_depth(text, DuplicateKeys::refused);
}

}  // namespace qv
