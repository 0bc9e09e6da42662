// app/commands.h — the page commands of the application itself: its version
// and the deep link waiting for the page. Both run on the main thread, answer
// at once and never fail; neither emits an event.
#pragma once

#include "runtime/host.h"

namespace qv {

// The build's version as configured ("1.0.16"), a JSON string.
Answer app_version(const CommandContext& ctx);

// The deep link held in PENDING_DEEP_LINK (app/deep_link.h) as its
// DeepLinkPayload, or null; the slot is left empty either way.
Answer deep_link_take(const CommandContext& ctx);

}  // namespace qv
