// games/commands.h — the page commands on installed games: local state,
// launch, close, release manifest, install, uninstall and shortcuts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runtime/host.h"
#include "runtime/runtime.h"

namespace qv {

struct InstallRequest {
  std::string game_id;
  std::string product_name;
  std::optional<std::string> exe;
  std::string updater;
  std::string pubkey;
};

Answer game_local(const CommandContext& ctx, std::string product_name, std::optional<std::string> exe);
Answer game_launch(const CommandContext& ctx, std::string product_name, std::optional<std::string> exe);
Task<Answer> game_close(const CommandContext& ctx, std::string product_name, std::optional<std::string> exe);
Task<Answer> game_remote(const CommandContext& ctx, std::string updater);
Task<Answer> game_install(const CommandContext& ctx, InstallRequest request);
Task<Answer> game_uninstall(const CommandContext& ctx, std::string product_name, std::optional<std::string> exe);
Answer games_hide_shortcuts(const CommandContext& ctx, std::vector<std::string> product_names);

}  // namespace qv
