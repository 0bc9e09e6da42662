#include "games/commands.h"

namespace qv {

Answer game_local(const CommandContext&, std::string, std::optional<std::string>) { return not_available("game_local"); }
Answer game_launch(const CommandContext&, std::string, std::optional<std::string>) { return not_available("game_launch"); }
Task<Answer> game_close(const CommandContext&, std::string, std::optional<std::string>) { co_return not_available("game_close"); }

}  // namespace qv
