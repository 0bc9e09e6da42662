#include "platform/registry.h"

#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <mutex>

#include "core/expand_variables.h"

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

// The last hive content read, with the identity of the file it came from.
// Writers replace the file by renaming a new one over it, so a changed
// store always shows a changed identity and is read again; a poll of many
// games then parses each hive once instead of once per game.
struct CachedHive {
  std::filesystem::path file;
  dev_t device = 0;
  ino_t inode = 0;
  std::int64_t modified_ns = 0;
  off_t size = 0;
  std::shared_ptr<const HiveContent> content;

  bool same_file(const std::filesystem::path& f, const struct stat& st) const {
    return content && file == f && device == st.st_dev && inode == st.st_ino && size == st.st_size &&
           modified_ns == st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec;
  }
};

std::shared_ptr<const HiveContent> current_content(Hive hive) {
  static std::mutex mutex;
  static auto* cache = new std::array<CachedHive, 2>;  // never destroyed: readers may run at exit
  const auto file = hive_file(hive);
  struct stat st {};
  if (!file || ::stat(file->c_str(), &st) != 0) return std::make_shared<const HiveContent>();
  CachedHive& slot = (*cache)[hive == Hive::current_user ? 0 : 1];
  {
    std::lock_guard lock(mutex);
    if (slot.same_file(*file, st)) return slot.content;
  }
  // Read after the identity was taken: the content is never older than the
  // identity it is kept under, so a newer file is always read again.
  auto content = std::make_shared<const HiveContent>(load_hive(hive));
  std::lock_guard lock(mutex);
  slot = CachedHive{*file, st.st_dev, st.st_ino, st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec, st.st_size,
                    content};
  return content;
}

}  // namespace

std::unique_ptr<RegistryKey> open_registry_key(Hive hive, std::string_view path) {
  const auto content = current_content(hive);
  const StoredKey* key = find_key(*content, path);
  if (key == nullptr) return nullptr;
  return std::make_unique<StoreKey>(*key);
}

std::string expand_environment_references(std::string_view text) {
  return expand_percent_variables(text, [](std::string_view name) -> std::optional<std::string> {
    const std::string key(name);
    // "=" cannot be part of a name in the environment's NAME=value lines.
    if (key.find('=') != std::string::npos || key.find('\0') != std::string::npos) return std::nullopt;
    const char* value = std::getenv(key.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  });
}

}  // namespace qv::platform
