#include "platform/executable.h"

#include <string_view>

namespace qv::platform {

std::optional<std::filesystem::path> running_executable() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !path.is_absolute()) return std::nullopt;
  // The kernel marks a replaced or removed file this way; that path is not ours.
  if (std::string_view(path.native()).ends_with(" (deleted)")) return std::nullopt;
  return path;
}

}  // namespace qv::platform
