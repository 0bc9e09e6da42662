// update/commands.h — the launcher's own update check and install.
#pragma once

#include "runtime/host.h"
#include "runtime/runtime.h"

namespace qv {

Task<Answer> launcher_update_check(const CommandContext& ctx);
Task<Answer> launcher_update_install(const CommandContext& ctx);

}  // namespace qv
