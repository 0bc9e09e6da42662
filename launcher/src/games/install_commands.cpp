/*
 * Two page commands: game_remote answers with a game's release, fetched afresh, as JSON, and
 * game_install passes its request on to install_game.
 */
#include "games/commands.h"
#include "games/install.h"
#include "games/release.h"

namespace qv {

Task<Answer> game_remote(const CommandContext& ctx, std::string updater) {
  auto release = co_await fetch_game_release(ctx.settings, std::move(updater));
  if (!release) co_return release.failure();
  co_return to_json(*release);
}

Task<Answer> game_install(const CommandContext& ctx, InstallRequest request) {
  co_return co_await install_game(ctx, std::move(request));
}

}  // namespace qv
