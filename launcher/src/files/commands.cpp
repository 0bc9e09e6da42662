#include "files/commands.h"

namespace qv {

Result<std::vector<DlItem>> read_dl_items(const json& value, bool has_duplicate_keys) {
  if (!value.is_array() || has_duplicate_keys) return fail("invalid type: expected a sequence of struct DlItem");
  std::vector<DlItem> items;
  for (const auto& item : value) {
    if (!item.is_object() || !item.contains("url") || !item.contains("name") || !item["url"].is_string() ||
        !item["name"].is_string())
      return fail("invalid type: expected struct DlItem");
    items.push_back({item["url"].get<std::string>(), item["name"].get<std::string>()});
  }
  return items;
}

Task<Answer> download_files(const CommandContext&, std::string, std::vector<DlItem>) { co_return not_available("download_files"); }
Answer reveal_path(const CommandContext&, std::string) { return not_available("reveal_path"); }

}  // namespace qv
