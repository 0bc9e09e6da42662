#include "games/commands.h"

namespace qv {

Answer game_local(const CommandContext&, std::string, std::optional<std::string>) { return not_available("game_local"); }
Answer game_launch(const CommandContext&, std::string, std::optional<std::string>) { return not_available("game_launch"); }
Task<Answer> game_close(const CommandContext&, std::string, std::optional<std::string>) { co_return not_available("game_close"); }
Task<Answer> game_remote(const CommandContext&, std::string) { co_return not_available("game_remote"); }
Task<Answer> game_install(const CommandContext&, InstallRequest) { co_return not_available("game_install"); }
Task<Answer> game_uninstall(const CommandContext&, std::string, std::optional<std::string>) { co_return not_available("game_uninstall"); }
Answer games_hide_shortcuts(const CommandContext&, std::vector<std::string>) { return not_available("games_hide_shortcuts"); }

}  // namespace qv
