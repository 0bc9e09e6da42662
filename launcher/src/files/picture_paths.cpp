#include "files/picture_paths.h"

#include <vector>

namespace qv {
namespace {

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

bool is_absolute(std::string_view path) { return !path.empty() && (path[0] == '/' || path[0] == '\\'); }

}  // namespace

std::optional<std::string> path_inside(std::string_view path, std::string_view base) {
  if (path.find("..") != std::string_view::npos || !is_absolute(path) || !is_absolute(base)) return std::nullopt;
  const auto want = components(base);
  const auto have = components(path);
  if (have.size() < want.size()) return std::nullopt;
  for (size_t i = 0; i < want.size(); ++i)
    if (have[i] != want[i]) return std::nullopt;
  std::string out;
  for (const auto part : have) out += "/" + std::string(part);
  return out.empty() ? "/" : out;
}

}  // namespace qv
