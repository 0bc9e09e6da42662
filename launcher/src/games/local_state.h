// games/local_state.h — the local state of one game, learnt afresh on every
// call from its Uninstall entry, the file system and the process list.
// Any thread; never fails.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"

namespace qv {

struct LocalGame {
  bool installed = false;                   // an executable file of the game was found
  std::optional<std::string> version;       // the entry's DisplayVersion
  std::optional<std::string> dir;           // the entry's install location
  std::optional<std::string> exe;           // the executable found; none when not installed
  std::optional<std::string> uninstaller;   // the entry's uninstaller
  bool running = false;                     // some process runs `exe`; false when not installed
};

// The record as the page reads it: all six members in this order, absent
// texts as null.
ordered_json to_json(const LocalGame& game);

// Reads the game's entry (none: everything null and false) and chooses its
// executable: the display icon when it ends in ".exe" (any letter case), is
// an existing file and is not the entry's uninstaller (compared as Windows
// compares paths, core/windows_path.h), else the install location joined with `exe` when
// that is an existing file. An `exe` that is absolute or climbs out of the
// install location is never joined. "running" comes from the process list,
// reused when it is less than a second old.
LocalGame local_game_info(std::string_view product_name, const std::optional<std::string>& exe);

}  // namespace qv
