/*
 * Handles the test-build commands: "test_app_setup" runs the setup step with the arguments it is
 * given, and "test_emit" emits an event and answers with its payload.
 */
#include "app/test_build/test_commands.h"

#include <string>
#include <utility>

#include "app/args.h"
#include "app/setup.h"
#include "runtime/runtime.h"

namespace qv {
namespace {

// The emit happens before the reply inside one coroutine, so the caller always sees the event
// ahead of its answer.
Task<void> emit_then_answer(const CommandContext& ctx, std::string event, ordered_json payload, Reply reply) {
  ctx.host.emit(event, payload);
  reply(std::move(payload));
  co_return;
}

}  // namespace

bool dispatch_test_command(const CommandContext& ctx, std::string_view name, const JsonWithDuplicates& args,
                           const Reply& reply) {
  if (name == "test_app_setup") {
    ArgReader a(name, args.value);
    auto program_args = a.text_list("args");
    // A bad or missing argument is answered with its failure text, and the name still counts as
    // handled.
    if (const auto& failed = a.failure()) {
      reply(*failed);
      return true;
    }
    app_setup(program_args);
    reply(ordered_json(nullptr));
    return true;
  }
  if (name != "test_emit") return false;
  ArgReader a(name, args.value);
  auto event = a.text("event");
  auto payload = a.optional_value("payload");
  if (const auto& failed = a.failure()) {
    reply(*failed);
    return true;
  }
  // The payload defaults to null when absent, and the coroutine runs detached, so the dispatcher
  // returns before the emit.
  spawn_detached(emit_then_answer(ctx, std::move(event), as_answer(payload.value_or(json())), reply));
  return true;
}

}  // namespace qv
