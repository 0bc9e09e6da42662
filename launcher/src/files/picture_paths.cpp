/*
 * Decides whether a path the page sent lies under a base folder, and rewrites it in the base's
 * form. root_of splits each path into a root kind and the text after it. same_root compares the
 * two kinds, and path_inside then compares the rest part by part before rebuilding the answer from
 * the base's root and the path's own parts.
 */
#include "files/picture_paths.h"

#include "core/file_name.h"
#include "core/text.h"
#include "core/windows_path.h"

namespace qv {
namespace {

enum class RootKind { relative, linux_root, two_separators, drive };

struct Root {
  RootKind kind = RootKind::relative;
  char drive = 0;             // for a drive, as written
  std::string_view rest;      // the text after the root
};

Root root_of(std::string_view path) {
  // Tried in this order: "C:\x" is a drive, "\\x" two separators, "\x" a Linux root. "C:x" and "x"
  // fall through to relative.
  if (path.size() >= 3 && starts_with_drive(path) && is_windows_separator(path[2]))
    return {RootKind::drive, path[0], path.substr(3)};
  if (path.size() >= 2 && is_windows_separator(path[0]) && is_windows_separator(path[1]))
    return {RootKind::two_separators, 0, path.substr(2)};
  if (!path.empty() && is_windows_separator(path[0])) return {RootKind::linux_root, 0, path.substr(1)};
  return {};
}

// The base decides the rule, so it is not symmetric. A base "/" accepts "//x", but a base "\\srv"
// refuses "/x".
bool same_root(const Root& path, const Root& base) {
  switch (base.kind) {
    case RootKind::drive:
      return path.kind == RootKind::drive && ascii_lower(path.drive) == ascii_lower(base.drive);
    case RootKind::two_separators:
      return path.kind == RootKind::two_separators;
    case RootKind::linux_root:
      // On Linux repeated separators at the start are one root too.
      return path.kind == RootKind::linux_root || path.kind == RootKind::two_separators;
    case RootKind::relative:
      return false;
  }
  return false;
}

}  // namespace

std::optional<std::string> path_inside(std::string_view path, std::string_view base) {
  // Refused as text, before any parsing, so a name like "a..b.png" is refused too.
  if (path.find("..") != std::string_view::npos) return std::nullopt;
  const Root base_root = root_of(base);
  const Root path_root = root_of(path);
  if (!same_root(path_root, base_root)) return std::nullopt;
  const auto want = windows_path_parts(base_root.rest);
  const auto have = windows_path_parts(path_root.rest);
  if (have.size() < want.size()) return std::nullopt;
  for (size_t i = 0; i < want.size(); ++i)
    if (have[i] != want[i]) return std::nullopt;
  const bool is_linux = base_root.kind == RootKind::linux_root;
  // A part Windows reads as a device names no place inside any folder:
  // "...\QV-GAME\CON" is \\.\CON. The base's own parts are the system's.
  if (!is_linux)
    for (size_t i = want.size(); i < have.size(); ++i)
      if (is_windows_device_name(have[i])) return std::nullopt;

  const char separator = is_linux ? '/' : '\\';
  // Example: base "C:\Users\Downloads\QV-GAME" with path "c:/Users//Downloads/QV-GAME/./a.png"
  // gives "C:\Users\Downloads\QV-GAME\a.png", the drive written as the base has it.
  std::string out = base_root.kind == RootKind::drive ? std::string{base_root.drive, ':', '\\'}
                    : is_linux                        ? std::string("/")
                                                      : std::string("\\\\");
  for (size_t i = 0; i < have.size(); ++i) {
    if (i > 0) out += separator;
    out += have[i];
  }
  return out;
}

}  // namespace qv
