// platform/replace_file.h — writing a small file of the user's in one step.
// Any thread; blocks on the file system only.
#pragma once

#include <filesystem>
#include <string_view>

namespace qv::platform {

// Writes `bytes` as the whole of `path`, replacing any earlier file in one
// step: a reader sees the old content or the new, never a torn file. The
// file is readable by its owner only (0600); the temporary file beside it is
// made without following links. False on any failure (the old file stays).
bool replace_file_atomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace qv::platform
