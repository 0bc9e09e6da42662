#include "files/picture_paths.h"

#include <vector>

namespace qv {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

enum class RootKind { relative, linux_root, two_separators, drive };

struct Root {
  RootKind kind = RootKind::relative;
  char drive = 0;             // for a drive, as written
  std::string_view rest;      // the text after the root
};

Root root_of(std::string_view path) {
  if (path.size() >= 3 && is_ascii_letter(path[0]) && path[1] == ':' && is_separator(path[2]))
    return {RootKind::drive, path[0], path.substr(3)};
  if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1]))
    return {RootKind::two_separators, 0, path.substr(2)};
  if (!path.empty() && is_separator(path[0])) return {RootKind::linux_root, 0, path.substr(1)};
  return {};
}

bool same_root(const Root& path, const Root& base) {
  switch (base.kind) {
    case RootKind::drive:
      return path.kind == RootKind::drive && upper(path.drive) == upper(base.drive);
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

std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  size_t end = 0;
  for (size_t start = 0; start <= path.size(); start = end + 1) {
    end = std::min(path.find_first_of("/\\", start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") out.push_back(part);
  }
  return out;
}

}  // namespace

std::optional<std::string> path_inside(std::string_view path, std::string_view base) {
  if (path.find("..") != std::string_view::npos) return std::nullopt;
  const Root base_root = root_of(base);
  const Root path_root = root_of(path);
  if (!same_root(path_root, base_root)) return std::nullopt;
  const auto want = components(base_root.rest);
  const auto have = components(path_root.rest);
  if (have.size() < want.size()) return std::nullopt;
  for (size_t i = 0; i < want.size(); ++i)
    if (have[i] != want[i]) return std::nullopt;

  const bool is_linux = base_root.kind == RootKind::linux_root;
  const char separator = is_linux ? '/' : '\\';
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
