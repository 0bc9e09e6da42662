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

// One stretch without a NUL, which ExpandEnvironmentStringsW would end at.
std::string expand_stretch(std::string_view text) {
  const auto wide = wide_from_utf8(text);
  if (!wide || wide->empty()) return std::string(text);
  std::wstring out(wide->size() + 64, L'\0');
  for (int attempt = 0; attempt < 8; ++attempt) {
    const DWORD n = ::ExpandEnvironmentStringsW(wide->c_str(), out.data(), static_cast<DWORD>(out.size()));
    if (n == 0) return std::string(text);
    // n counts the terminator; a buffer too small gives the size it needs.
    if (n <= out.size()) {
      out.resize(n - 1);
      return utf8_from_wide(out);
    }
    out.assign(n, L'\0');
  }
  return std::string(text);
}

}  // namespace

std::string expand_environment_references(std::string_view text) {
  std::string out;
  for (std::size_t start = 0;;) {
    const std::size_t nul = text.find('\0', start);
    out += expand_stretch(text.substr(start, nul == std::string_view::npos ? nul : nul - start));
    if (nul == std::string_view::npos) return out;
    out += '\0';
    start = nul + 1;
  }
}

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
