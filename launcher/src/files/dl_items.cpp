/*
 * Turns the JSON `items` argument into DlItem values and refuses the whole list at the first
 * element that fails. read_dl_items hands each element to item_from_object or item_from_list. Both
 * read their texts through text_field, whose reasons use kind_of to name what was found instead.
 * The duplicate-key flag is checked only after every element has been read, so a wrong type or
 * length in an element is reported before a duplicate.
 */
#include "files/dl_items.h"

namespace qv {
namespace {

// How a reason names the value it did not expect.
std::string kind_of(const json& value) {
  // Booleans carry their value ("boolean `true`"), and the three number kinds all read "number".
  // Any other kind, such as binary, reads "value".
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "boolean `" + std::string(value.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      return "number";
    case json::value_t::string:
      return "string";
    case json::value_t::array:
      return "sequence";
    case json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

Result<std::string> text_field(const json& value) {
  if (!value.is_string()) return fail("invalid type: " + kind_of(value) + ", expected a string in struct DlItem");
  return value.get<std::string>();
}

Result<DlItem> item_from_object(const json& object) {
  DlItem item;
  // The keys are tried in this order, so an object missing both reports "url". Keys other than
  // these two are never looked at.
  for (const char* key : {"url", "name"}) {
    const auto it = object.find(key);
    if (it == object.end()) return fail(std::string("missing field `") + key + "` of struct DlItem");
    auto text = text_field(*it);
    if (!text) return text.failure();
    (std::string_view(key) == "url" ? item.url : item.name) = std::move(*text);
  }
  return item;
}

Result<DlItem> item_from_list(const json& list) {
  // Short and long lists get different texts: one element gives "invalid length 1, expected struct
  // DlItem with 2 elements", three give "invalid length 3, expected fewer elements in array".
  if (list.size() < 2)
    return fail("invalid length " + std::to_string(list.size()) + ", expected struct DlItem with 2 elements");
  if (list.size() > 2) return fail("invalid length " + std::to_string(list.size()) + ", expected fewer elements in array");
  auto url = text_field(list[0]);
  if (!url) return url.failure();
  auto name = text_field(list[1]);
  if (!name) return name.failure();
  return DlItem{std::move(*url), std::move(*name)};
}

}  // namespace

Result<std::vector<DlItem>> read_dl_items(const json& value, bool has_duplicate_keys) {
  if (!value.is_array()) return fail("invalid type: " + kind_of(value) + ", expected a sequence of struct DlItem");
  std::vector<DlItem> items;
  items.reserve(value.size());
  for (const auto& element : value) {
    Result<DlItem> item = element.is_object()  ? item_from_object(element)
                          : element.is_array() ? item_from_list(element)
                                               : Result<DlItem>(fail("invalid type: " + kind_of(element) +
                                                                     ", expected struct DlItem"));
    if (!item) return item.failure();
    items.push_back(std::move(*item));
  }
  // The parser keeps the last of two equal keys silently; which one the page
  // meant cannot be known, so the whole list is refused.
  if (has_duplicate_keys) return fail("duplicate field in struct DlItem");
  return items;
}

}  // namespace qv
