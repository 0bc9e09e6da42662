/*
 * Answers the two application commands by reading the settings or emptying the pending deep-link
 * slot.
 */
#include "app/commands.h"

#include "app/deep_link.h"

namespace qv {

Answer app_version(const CommandContext& ctx) { return ordered_json(ctx.settings.version); }

Answer deep_link_take(const CommandContext&) {
  if (auto link = take_deep_link()) return to_json(*link);
  return ordered_json(nullptr);
}

}  // namespace qv
