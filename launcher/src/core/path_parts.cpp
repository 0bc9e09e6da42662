/*
 * Splits a path on any of the given separators and joins a name onto a folder, both as plain text
 * steps.
 */
#include "core/path_parts.h"

#include <algorithm>

namespace qv {

std::vector<std::string_view> path_parts(std::string_view path, std::string_view separators) {
  std::vector<std::string_view> out;
  std::size_t end = 0;
  // The loop runs while start is at most the size, so the last part is read too: "a//./b" gives
  // "a" and "b".
  for (std::size_t start = 0; start <= path.size(); start = end + 1) {
    end = std::min(path.find_first_of(separators, start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") out.push_back(part);
  }
  return out;
}

std::string join_with_separator(std::string_view folder, std::string_view name, char separator) {
  std::string out(folder);
  if (!out.empty() && out.back() != separator) out.push_back(separator);
  out.append(name);
  return out;
}

}  // namespace qv
