/*
 * Answers questions about Windows paths as text, without touching the file system. It splits a
 * path into parts and tells absolute from relative. It checks that a relative name stays inside a
 * folder, compares two paths without case and finds a path's folder.
 */
#include "core/windows_path.h"

#include "core/path_parts.h"
#include "core/utf8.h"

namespace qv {
namespace {

// "..", "...", ".. " and the like: parts the system resolves or trims to the parent.
bool climbs(std::string_view part) {
  while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
  // Trailing spaces are dropped first; "." and "a.." do not climb, while "..", "..." and ".. " do.
  return part.size() >= 2 && part.find_first_not_of('.') == std::string_view::npos;
}

// How many separators (at most two) begin the path: relative, rooted, share.
int leading_separators(std::string_view path) {
  int n = 0;
  while (n < 2 && static_cast<std::size_t>(n) < path.size() && is_windows_separator(path[static_cast<std::size_t>(n)])) ++n;
  return n;
}

}  // namespace

bool is_windows_separator(char c) { return c == '\\' || c == '/'; }

bool starts_with_drive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

std::vector<std::string_view> windows_path_parts(std::string_view path) {
  return path_parts(path, WINDOWS_SEPARATORS);
}

bool is_absolute_windows_path(std::string_view path) {
  // Two leading separators mark a share path; otherwise only a drive followed by a separator
  // counts, so "C:foo" is not absolute.
  if (path.size() >= 2 && is_windows_separator(path[0]) && is_windows_separator(path[1])) return true;
  return starts_with_drive(path) && path.size() >= 3 && is_windows_separator(path[2]);
}

bool stays_inside_windows_folder(std::string_view name) {
  // Any ":" is refused, which also rules out drive prefixes such as "C:x".
  if (name.empty() || is_windows_separator(name.front()) || name.find(':') != std::string_view::npos) return false;
  for (const auto part : windows_path_parts(name))
    if (climbs(part)) return false;
  return true;
}

bool same_windows_path(std::string_view a, std::string_view b) {
  // The count of leading separators keeps relative, rooted and share paths apart even when their
  // parts are the same.
  if (leading_separators(a) != leading_separators(b)) return false;
  const auto parts_a = windows_path_parts(a);
  const auto parts_b = windows_path_parts(b);
  if (parts_a.size() != parts_b.size()) return false;
  for (std::size_t i = 0; i < parts_a.size(); ++i)
    if (lower_case(parts_a[i]) != lower_case(parts_b[i])) return false;
  return true;
}

std::string join_windows_path(std::string_view folder, std::string_view name) {
  return join_with_separator(folder, name, '\\');
}

std::string windows_folder_of(std::string_view path) {
  const std::size_t slash = path.find_last_of(WINDOWS_SEPARATORS);
  if (slash == std::string_view::npos) return {};
  const std::string_view before = path.substr(0, slash);
  // "C:" alone or "" would mean the drive's current folder, not its root.
  if (before.empty() || (before.size() == 2 && starts_with_drive(before))) return std::string(path.substr(0, slash + 1));
  return std::string(before);
}

}  // namespace qv
