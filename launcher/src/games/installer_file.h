// games/installer_file.h — the name a downloaded game installer is saved under
// (the launcher's own update installer is named by platform/update_installer.h).
// Pure; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/file_name.h"

namespace qv {

// The longest "-<n>" the set of installs in progress puts before ".exe"
// when two installs would share a name, for n up to the largest int.
inline constexpr std::size_t MOST_INSTALLER_NUMBER_UNITS = 1 + 10;

// "<id>-<version>-setup.exe": in the id each character (not byte) other than
// an ASCII letter, digit or "-" becomes one "_"; in the version each
// character a Windows file name cannot hold (core/file_name.h) becomes "_",
// so the name never leaves its folder. "<id>-<version>" keeps only as many
// characters as fit beside "-setup.exe" and a "-<n>" within `limit`.
std::string game_installer_file_name(std::string_view game_id, std::string_view version,
                                     NameLimit limit = SYSTEM_NAME_LIMIT);

}  // namespace qv
