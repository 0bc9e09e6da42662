#include "games/commands.h"

namespace qv {

Task<Answer> game_uninstall(const CommandContext&, std::string, std::optional<std::string>) { co_return not_available("game_uninstall"); }
Answer games_hide_shortcuts(const CommandContext&, std::vector<std::string>) { return not_available("games_hide_shortcuts"); }

}  // namespace qv
