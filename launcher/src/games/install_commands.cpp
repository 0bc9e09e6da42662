#include "games/commands.h"

namespace qv {

Task<Answer> game_remote(const CommandContext&, std::string) { co_return not_available("game_remote"); }
Task<Answer> game_install(const CommandContext&, InstallRequest) { co_return not_available("game_install"); }

}  // namespace qv
