// app/deep_link.h — deep links in the program's URL scheme and the pending
// link the page takes. Main thread.
#pragma once

#include "runtime/host.h"

namespace qv {

Answer deep_link_take(const CommandContext& ctx);

}  // namespace qv
