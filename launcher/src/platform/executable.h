// platform/executable.h — where the running program lies. Any thread.
#pragma once

#include <filesystem>
#include <optional>

namespace qv::platform {

// The full path of the running executable; nothing when the system cannot
// tell (or the file has been replaced or deleted since the start).
std::optional<std::filesystem::path> running_executable();

}  // namespace qv::platform
