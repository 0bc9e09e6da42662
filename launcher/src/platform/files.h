// platform/files.h — creating files that must not replace anything. Any
// thread; blocks on the disk.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

namespace qv::platform {

struct Created {};
struct NameTaken {};
struct WriteFailed {
  std::string error;  // the system's text
};
using CreateOutcome = std::variant<Created, NameTaken, WriteFailed>;

// Creates `path` as a new regular file holding `bytes`. Something already
// there (a file, a folder, a link even when dangling) is never followed nor
// replaced: that is NameTaken. A failure after the file was created leaves
// it in part.
CreateOutcome create_new_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace qv::platform
