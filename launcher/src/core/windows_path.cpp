#include "core/windows_path.h"

#include <algorithm>

namespace qv {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool has_drive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// "..", "...", ".. " and the like: parts the system resolves or trims to the parent.
bool climbs(std::string_view part) {
  while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
  return part.size() >= 2 && part.find_first_not_of('.') == std::string_view::npos;
}

}  // namespace

bool is_absolute_windows_path(std::string_view path) {
  if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) return true;
  return has_drive(path) && path.size() >= 3 && is_separator(path[2]);
}

bool stays_inside_windows_folder(std::string_view name) {
  if (name.empty() || is_separator(name.front()) || name.find(':') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find_first_of("\\/", start), name.size());
    if (climbs(name.substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

std::string join_windows_path(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (!out.empty() && out.back() != '\\') out.push_back('\\');
  out.append(name);
  return out;
}

std::string windows_folder_of(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/");
  if (slash == std::string_view::npos) return {};
  const std::string_view before = path.substr(0, slash);
  // "C:" alone or "" would mean the drive's current folder, not its root.
  if (before.empty() || (before.size() == 2 && has_drive(before))) return std::string(path.substr(0, slash + 1));
  return std::string(before);
}

}  // namespace qv
