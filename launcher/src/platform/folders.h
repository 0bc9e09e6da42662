// platform/folders.h — the user's known folders. Any thread.
//
// On Linux these stand in for the Windows known folders: the XDG user
// folders (from $XDG_CONFIG_HOME/user-dirs.dirs, else the usual names under
// $HOME), $XDG_DATA_HOME for the roaming application data, $TMPDIR for TEMP.
// Nothing when the folder cannot be determined (no HOME).
//
// On Windows: the known folders Downloads, Desktop, Programs and
// RoamingAppData, and GetTempPathW for TEMP, without a trailing separator.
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

// The folders Windows names by environment variables. On Linux the variable
// of the same name is used when it holds an absolute path (so tests can
// point it anywhere); otherwise its stand-in: PUBLIC none (there is no
// all-users profile), APPDATA $XDG_DATA_HOME, ProgramData /usr/local/share,
// TEMP the temporary folder. Nothing when it cannot be determined. On
// Windows the variable alone (TEMP: else the temporary folder), skipped when
// unset, empty or not valid UTF-16.
enum class EnvironmentFolder {
  public_profile,  // PUBLIC
  app_data,        // APPDATA
  program_data,    // ProgramData
  temp,            // TEMP
};

std::optional<std::filesystem::path> environment_folder(EnvironmentFolder folder);

// Where a programs menu lies below APPDATA or ProgramData
// ("Microsoft\Windows\Start Menu\Programs" on Windows; on Linux the
// desktop's applications folder, so APPDATA's is the user's menu).
std::filesystem::path start_menu_programs_below_app_data();

}  // namespace qv::platform
