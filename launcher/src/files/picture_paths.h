// files/picture_paths.h — which paths the page may have revealed. Pure; any
// thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The path as the file manager is given it ("/"-joined components) when
// `path` lies at or below `base` (an absolute path): compared component by
// component, "/" and "\" both separating, empty and "." components skipped,
// every other component byte for byte. Nothing for a relative path, a path
// outside `base`, or one whose text holds ".." anywhere (refused, not
// resolved, so "a/../b" never reaches outside).
std::optional<std::string> path_inside(std::string_view path, std::string_view base);

}  // namespace qv
