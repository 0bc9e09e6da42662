// app/test_commands.h — commands that exist only in a test build, so tests
// can drive paths the page cannot reach on demand. Main thread.
#pragma once

#include <string_view>

#include "app/dispatch.h"

namespace qv {

// In a test build, "test_emit" {event, payload}: emits the event from a
// runtime thread, then answers with the payload, so the answer travels behind
// its event. Returns false for every other name, and for every name in a
// shipped build.
bool dispatch_test_command(const CommandContext& ctx, std::string_view name, const JsonWithDuplicates& args,
                           const Reply& reply);

}  // namespace qv
