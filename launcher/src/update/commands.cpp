#include "update/commands.h"

namespace qv {

Task<Answer> launcher_update_check(const CommandContext&) { co_return not_available("launcher_update_check"); }
Task<Answer> launcher_update_install(const CommandContext&) { co_return not_available("launcher_update_install"); }

}  // namespace qv
