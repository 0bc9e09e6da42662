// platform/folders.h — the user's known folders. Any thread.
//
// On Linux these stand in for the Windows known folders: the XDG user
// folders (from $XDG_CONFIG_HOME/user-dirs.dirs, else the usual names under
// $HOME), $XDG_DATA_HOME for the roaming application data, $TMPDIR for TEMP.
// Nothing when the folder cannot be determined (no HOME).
#pragma once

#include <filesystem>
#include <optional>

namespace qv::platform {

enum class KnownFolder {
  downloads,
  desktop,
  start_menu,        // the user's programs menu (applications folder)
  roaming_app_data,  // per-user application data
  temp,              // the temporary folder
};

std::optional<std::filesystem::path> known_folder(KnownFolder folder);

}  // namespace qv::platform
