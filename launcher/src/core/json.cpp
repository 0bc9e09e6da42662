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

// Reads a text's structure before it is parsed: how deep it nests and,
// when asked, which objects hold a key twice. The library's parser with a
// callback, which could do this in the same pass, looks through the whole
// enclosing array each time an object in it ends, so an array of many
// objects (a large catalogue, a registry store of many keys) took time that
// grew with the square of its length. A walk of its own and a plain parse
// after it are both linear.
class StructureWalk final : public json::json_sax_t {
 public:
  explicit StructureWalk(JsonWithDuplicates* noting) : noting_(noting) {}

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(json::number_integer_t) override { return true; }
  bool number_unsigned(json::number_unsigned_t) override { return true; }
  bool number_float(json::number_float_t, const json::string_t&) override { return true; }
  bool string(json::string_t&) override { return true; }
  bool binary(json::binary_t&) override { return true; }
  bool start_object(std::size_t) override {
    if (noting_) open_keys_.emplace_back();
    return open();
  }
  bool end_object() override {
    if (noting_) open_keys_.pop_back();
    return close();
  }
  bool start_array(std::size_t) override { return open(); }
  bool end_array() override { return close(); }
  bool key(json::string_t& key) override {
    if (!noting_) return true;
    // `depth_` counts the containers around the key, its own object included.
    if (depth_ == 1) {
      top_member_ = key;
      second_member_.clear();
    } else if (depth_ == 2) {
      second_member_ = key;
    }
    if (!open_keys_.back().insert(key).second) {
      noting_->members_with_duplicate_keys.insert(top_member_);
      if (depth_ > 2 && !second_member_.empty())
        noting_->members_with_duplicate_keys.insert(top_member_ + "/" + second_member_);
    }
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

  JsonWithDuplicates* noting_;
  int depth_ = 0;
  std::vector<std::set<std::string>> open_keys_;
  std::string top_member_, second_member_;  // the members being read at depths 1 and 2
};

// The one parse of outside text. The library's parser does not recurse, so a
// deep text costs no stack while it is read; the limit is for what is done
// with the value afterwards.
std::optional<json> parse_within_depth(std::string_view text, JsonWithDuplicates* noting) {
  StructureWalk walk(noting);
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

std::optional<json> parse_json(std::string_view text) { return parse_within_depth(text, nullptr); }

std::optional<JsonWithDuplicates> parse_json_noting_duplicates(std::string_view text) {
  JsonWithDuplicates out;
  auto value = parse_within_depth(text, &out);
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
