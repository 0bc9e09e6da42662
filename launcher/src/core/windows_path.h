// core/windows_path.h — the path rules of Windows, on text: drive letters,
// both separators, network shares. Pure; any thread. The Windows platform
// layer answers its path questions with these; they are here, apart from
// the system, so every build can test them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Windows reads a backslash and "/" alike.
inline constexpr std::string_view WINDOWS_SEPARATORS = "\\/";
bool is_windows_separator(char c);

// True when the path begins with a drive, "C:" (the letter an ASCII letter).
bool starts_with_drive(std::string_view path);

// The parts of a Windows path, split at both separators, without the empty
// and "." ones.
std::vector<std::string_view> windows_path_parts(std::string_view path);

// A path that names one place whatever the current drive and folder:
// "C:\..." or "C:/..." (the drive letter an ASCII letter), or one beginning
// with two separators (a share "\\server\share\..." or "\\?\C:\..."). Not
// "C:x" (relative to drive C's current folder) nor "\x" (the current drive's
// root).
bool is_absolute_windows_path(std::string_view path);

// True when `name`, joined to a folder, stays inside it: not empty, no
// leading separator, no drive ("C:x" leaves the folder as surely as "C:\x"),
// no ':' at all (a stream of another file), and no part of two or more dots
// with only blanks after them ("..", and ".. " or "..." which the system
// reads as ".." or trims to it). Parts are split at both separators.
bool stays_inside_windows_folder(std::string_view name);

// True when both paths name the same place by the rules Windows compares
// paths with: letter case aside (full Unicode lower-casing), "\" and "/"
// alike, doubled separators and "." parts aside. A path from a root and one
// relative to the current folder, or a share and a drive's root, never
// match. Quotes and icon indexes are the caller's to strip first.
bool same_windows_path(std::string_view a, std::string_view b);

// `folder` and `name` joined with a backslash, unless `folder` is empty or
// already ends in a backslash.
std::string join_windows_path(std::string_view folder, std::string_view name);

// The folder part: the text before the last separator ("" when there is
// none). A root keeps its separator: "C:\game.exe" gives "C:\".
std::string windows_folder_of(std::string_view path);

}  // namespace qv
