#include "platform/executable.h"

#include <windows.h>

#include <vector>

namespace qv::platform {

std::optional<std::filesystem::path> running_executable() {
  std::vector<wchar_t> buffer(MAX_PATH);
  while (buffer.size() <= 32768) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::nullopt;
    // A full buffer means the path was cut short: ask again with more room.
    if (n < buffer.size()) {
      std::filesystem::path path(std::wstring(buffer.data(), n));
      if (!path.is_absolute()) return std::nullopt;
      return path;
    }
    buffer.resize(buffer.size() * 2);
  }
  return std::nullopt;
}

}  // namespace qv::platform
