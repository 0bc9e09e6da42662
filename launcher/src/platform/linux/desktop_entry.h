// platform/linux/desktop_entry.h — the desktop entry that makes the desktop
// start the program for "qvgame:" links. Pure; any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qv::platform {

// The file name of the entry under the applications folder.
inline constexpr const char* URL_HANDLER_ENTRY_NAME = "qvgame.desktop";

// The entry's whole text, with `exe` as the program of its Exec line and the
// link as its one argument. Nothing when the path cannot be written into an
// Exec line that every reader parses the same way: not absolute, not UTF-8,
// or holding a control character, '"', '`', '$' or '\'.
std::optional<std::string> url_handler_desktop_entry(const std::filesystem::path& exe);

}  // namespace qv::platform
