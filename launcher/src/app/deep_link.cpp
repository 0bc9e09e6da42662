#include "app/deep_link.h"

namespace qv {

Answer deep_link_take(const CommandContext&) { return ordered_json(nullptr); }

}  // namespace qv
