// api/commands.h — the page commands of the server API client and the
// Discord sign-in. Task commands run on the runtime; the others on the main
// thread and never wait.
#pragma once

#include <optional>
#include <string>

#include "runtime/host.h"
#include "runtime/runtime.h"

namespace qv {

Task<Answer> qv_api(const CommandContext& ctx, std::string path, std::optional<json> body);
Task<Answer> qv_get(const CommandContext& ctx, std::string path);
Answer qv_has_session(const CommandContext& ctx);
Task<Answer> qv_discord_login(const CommandContext& ctx);
Answer qv_discord_cancel(const CommandContext& ctx);

}  // namespace qv
