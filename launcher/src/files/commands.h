// files/commands.h — picture downloads and revealing a saved picture.
#pragma once

#include <string>
#include <vector>

#include "core/result.h"
#include "runtime/host.h"
#include "runtime/runtime.h"

namespace qv {

// One picture to fetch.
struct DlItem {
  std::string url;
  std::string name;
};

// Reads the `items` argument: a JSON array of DlItem. The failure's text is
// the reason the command surface puts after the argument's name.
// `has_duplicate_keys`: some object inside the value held a key twice.
Result<std::vector<DlItem>> read_dl_items(const json& value, bool has_duplicate_keys);

Task<Answer> download_files(const CommandContext& ctx, std::string game, std::vector<DlItem> items);
Answer reveal_path(const CommandContext& ctx, std::string path);

}  // namespace qv
