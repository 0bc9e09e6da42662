#include "platform/registry.h"

#include "platform/linux/registry_store.h"

namespace qv::platform {
namespace {

// A snapshot of the key's values, taken when it was opened: the stand-in has
// no handles, and the snapshot is as consistent as a read of a live key.
class StoreKey final : public RegistryKey {
 public:
  explicit StoreKey(StoredKey key) : key_(std::move(key)) {}
  std::optional<RegistryValue> read_value(std::string_view name) const override {
    if (const StoredValue* v = find_value(key_, name)) return v->value;
    return std::nullopt;
  }

 private:
  StoredKey key_;
};

}  // namespace

std::unique_ptr<RegistryKey> open_registry_key(Hive hive, std::string_view path) {
  const HiveContent content = load_hive(hive);
  const StoredKey* key = find_key(content, path);
  if (key == nullptr) return nullptr;
  return std::make_unique<StoreKey>(*key);
}

}  // namespace qv::platform
