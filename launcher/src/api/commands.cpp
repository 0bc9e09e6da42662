#include "api/commands.h"

namespace qv {

Task<Answer> qv_api(const CommandContext&, std::string, std::optional<json>) { co_return not_available("qv_api"); }
Task<Answer> qv_get(const CommandContext&, std::string) { co_return not_available("qv_get"); }
Answer qv_has_session(const CommandContext&) { return not_available("qv_has_session"); }

}  // namespace qv
