// platform/private_files.h — a folder only the current user can enter, and
// files written into it without following links. For downloaded installers:
// between the write and the run no other user may swap the bytes. Any
// thread; blocks on the file system only.
//
// Failure texts are the system's description of the error.
//
// On Windows "only the owner" is an access list protected from inheritance
// that grants the current user alone, given to the folder and every file
// made in it; a folder that is a reparse point (link, junction) is refused.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/result.h"

namespace qv::platform {

// Makes `parent`/`name` (and missing parents of `parent`) unless it exists.
// The folder itself is created with access for the owner only; a link in its
// place is never followed.
void make_private_folder(const std::filesystem::path& parent, std::string_view name);

// Writes `bytes` as the file `name` (one path segment) in `folder`,
// replacing any file of that name, runnable by its owner only. Refused when
// `folder` is a link, is not owned by the current user or lets others in
// (where a stranger could replace the file before it is used). A write that
// fails part way (a full disk) removes the file it made.
Result<Unit> write_private_file(const std::filesystem::path& folder, std::string_view name,
                                std::string_view bytes);

}  // namespace qv::platform
