/*
 * Both Discord commands only answer not_available with their own names; neither signs in nor
 * cancels.
 */
#include "api/commands.h"

namespace qv {

Task<Answer> qv_discord_login(const CommandContext&) { co_return not_available("qv_discord_login"); }
Answer qv_discord_cancel(const CommandContext&) { return not_available("qv_discord_cancel"); }

}  // namespace qv
