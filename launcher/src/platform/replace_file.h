// platform/replace_file.h — writing a small file of the user's in one step,
// and clearing away what such writes left when their process was killed.
// Any thread; blocks on the file system only.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "core/result.h"

namespace qv::platform {

// Writes `bytes` as the whole of `path`, replacing any earlier file in one
// step: a reader sees the old content or the new, never a torn file. The
// file is readable by its owner only (0600); the temporary file beside it is
// made without following links. An earlier file that carries the read-only
// attribute (a backup tool, a sync client or the player may set it) is
// replaced all the same. False on any failure (the old file stays).
bool replace_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// Deletes `path`, a file the launcher keeps for the user, also when it
// carries the read-only attribute (on Windows cleared first, and set again
// when the file still cannot go; on Linux a file's own permissions never
// keep it, its folder's and its immutable flag do). Success when no file is
// left under the name, also when there was none; else the system's text.
Result<Unit> remove_own_file(const std::filesystem::path& path);

// Removes the temporary files that replace_file_atomically left beside
// `path` when its process was ended mid-write: regular files named by its
// own pattern only (platform/temporary_name.h), nothing else in the folder.
// Call it only while no write of `path` is running. Silent.
void remove_stale_temporaries(const std::filesystem::path& path);

// Removes the regular files directly in `folder` whose names `is_stale`
// accepts; links and folders of any name stay. Silent.
void remove_files_named(const std::filesystem::path& folder,
                        const std::function<bool(const std::filesystem::path& name)>& is_stale);

}  // namespace qv::platform
