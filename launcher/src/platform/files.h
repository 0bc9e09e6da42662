// platform/files.h — file tests, path rules of the system, and creating
// files that must not replace anything. Any thread; blocks on the disk.
//
// Paths given as text are UTF-8, as the registry and the page give them. A
// text that holds a NUL, or is not UTF-8, names nothing: it never reaches
// the system.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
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
// replaced: that is NameTaken. A failure after the file was created removes
// it again: nothing is left in part.
CreateOutcome create_new_file(const std::filesystem::path& path, std::string_view bytes);

// Reading one of the launcher's own files (the saved session, the registry
// stand-in's store, the user's folder list): opened without blocking and
// taken only when it is a regular file (links followed), so a FIFO, a
// device or a folder in its place never holds the calling thread, which may
// be the main one. absent: nothing of that name; refused: something that is
// not a regular file, larger than `max_bytes`, or a read that failed.
enum class OwnFileState { read, absent, refused };
struct OwnFile {
  OwnFileState state = OwnFileState::absent;
  std::string bytes;  // with OwnFileState::read
};
OwnFile read_own_file(const std::filesystem::path& path, std::size_t max_bytes);

// True when the path names an existing regular file (links followed), not a
// folder.
bool is_file(std::string_view path);

// The path of the file itself, as the process list gives a running
// program's: every link on the way (a linked folder, a linked file)
// resolved. Nothing when the path names nothing that exists.
std::optional<std::string> resolved_path(std::string_view path);

// Deletes the file; true when it was deleted.
bool remove_file(std::string_view path);

// True for a path that begins at a root (on Linux "/").
bool is_absolute_path(std::string_view path);

// True when `name` is a relative path that stays inside the folder it is
// joined to: not empty, not absolute, no ".." part.
bool stays_inside(std::string_view name);

// `folder` and `name` joined by the system's rules: one separator is added
// unless the folder already ends in one.
std::string join_path(std::string_view folder, std::string_view name);

// The folder part of a path ("" when it has none).
std::string folder_of(std::string_view path);

}  // namespace qv::platform
