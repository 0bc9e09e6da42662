// files/dl_items.h — reading the pictures of a download call. Pure; any thread.
#pragma once

#include <string>
#include <vector>

#include "core/json.h"
#include "core/result.h"

namespace qv {

// One picture to fetch.
struct DlItem {
  std::string url;
  std::string name;
};

// Reads the `items` argument: a JSON array whose elements are each an object
// with the texts "url" and "name" (other keys ignored) or a list of exactly
// two texts, url first. The failure's text is the reason the command surface
// puts after the argument's name; it names "struct DlItem".
// `has_duplicate_keys`: some object inside the value held a key twice, which
// refuses the whole value.
Result<std::vector<DlItem>> read_dl_items(const json& value, bool has_duplicate_keys);

}  // namespace qv
