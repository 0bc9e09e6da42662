// files/picture_paths.h — which paths the page may have revealed. Pure; any
// thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The path as the file manager is given it when `path` lies at or below
// `base` (an absolute path of either system), compared component by
// component: "/" and "\" both separate, repeated separators and "."
// components are skipped, a drive letter matches in either case, every
// other component byte for byte. The roots must be of one form: a drive
// ("C:\"), a share or other two-separator prefix ("\\server\share",
// "\\?\C:\", never the same as a drive), or a Linux root ("/", where "//"
// is the same root). The answer is written in the base's form: its root,
// then the components joined by "\" (by "/" under a Linux root). Nothing
// for a relative path ("C:x" included), a path outside `base`, one whose
// text holds ".." anywhere (refused, not resolved, so "a/../b" never
// reaches outside), or, below a base of Windows' forms, one with a part
// below the base that Windows reads as a device ("CON", "nul.txt",
// "COM1 .png": core/file_name.h), which is no place inside any folder.
std::optional<std::string> path_inside(std::string_view path, std::string_view base);

}  // namespace qv
