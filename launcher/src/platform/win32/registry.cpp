#include "platform/registry.h"

#include <windows.h>

#include "platform/win32/wide.h"

namespace qv::platform {
namespace {

using namespace win32;

class OpenKey final : public RegistryKey {
 public:
  explicit OpenKey(HKEY key) : key_(key) {}
  ~OpenKey() override { ::RegCloseKey(key_); }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;

  std::optional<RegistryValue> read_value(std::string_view name) const override {
    const auto wide = wide_from_utf8(name);
    if (!wide) return std::nullopt;
    // Asked for its size first, then read; a value that grew in between is
    // asked for again. The bytes come back exactly as stored: no terminator
    // added, none removed, odd lengths kept (RegQueryValueExW, unlike
    // RegGetValueW, leaves string data alone).
    DWORD type = REG_NONE;
    DWORD size = 0;
    LSTATUS status = ::RegQueryValueExW(key_, wide->c_str(), nullptr, &type, nullptr, &size);
    for (int attempt = 0; attempt < 8 && status == ERROR_SUCCESS; ++attempt) {
      std::string data(size, '\0');
      DWORD got = size;
      status = ::RegQueryValueExW(key_, wide->c_str(), nullptr, &type,
                                  reinterpret_cast<BYTE*>(data.data()), &got);
      if (status == ERROR_SUCCESS) {
        data.resize(got);
        return RegistryValue{type, std::move(data)};
      }
      if (status == ERROR_MORE_DATA) {
        size = got;
        status = ERROR_SUCCESS;
      }
    }
    return std::nullopt;
  }

 private:
  HKEY key_;
};

}  // namespace

std::unique_ptr<RegistryKey> open_registry_key(Hive hive, std::string_view path) {
  const auto wide = wide_from_utf8(path);
  if (!wide) return nullptr;
  HKEY root = hive == Hive::current_user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  HKEY key = nullptr;
  // The 64-bit view, as a 64-bit program sees it by default; named so that a
  // 32-bit build would read the same entries.
  if (::RegOpenKeyExW(root, wide->c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) return nullptr;
  return std::make_unique<OpenKey>(key);
}

}  // namespace qv::platform
