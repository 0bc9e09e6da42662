// games/shortcuts.h — removing the shortcuts "<name>.lnk" that installs left
// on the desktop and in the Start Menu. Any thread; never fails.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Deletes "<name>.lnk" directly in each of the user's desktop, the all-users
// desktop, the user's and all users' Start Menu programs (a folder that
// cannot be determined is skipped) when it is a file, not a folder; answers
// how many it deleted (0 to 4). A name that is blank, holds ".." or any of
// \ / : * ? " < > | is refused with 0. The name is not trimmed.
unsigned remove_game_shortcuts(std::string_view name);

// remove_game_shortcuts for the first 64 names; the sum of the counts.
unsigned remove_shortcuts_of_games(const std::vector<std::string>& names);

}  // namespace qv
