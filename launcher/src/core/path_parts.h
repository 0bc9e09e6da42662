// core/path_parts.h — the two steps every path rule of ours is made of,
// whichever system's separators it speaks: walking a path's parts and joining
// a name to a folder. Pure; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The parts of `path` between any of `separators`, without the empty and "."
// ones (a doubled separator or "\.\" names no further place).
std::vector<std::string_view> path_parts(std::string_view path, std::string_view separators);

// `folder` and `name` joined with `separator`, unless `folder` is empty or
// already ends in it.
std::string join_with_separator(std::string_view folder, std::string_view name, char separator);

}  // namespace qv
