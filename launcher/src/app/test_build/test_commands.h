// app/test_build/test_commands.h — commands that exist only in a test build, so tests
// can drive paths the page cannot reach on demand. Main thread.
#pragma once

#include <string_view>

#include "app/dispatch.h"

namespace qv {

// In a test build:
// - "test_emit" {event, payload}: emits the event from a runtime thread, then
//   answers with the payload, so the answer travels behind its event;
// - "test_app_setup" {args}: runs the setup step as if the program had been
//   started with `args` (program path first), so a host without a window
//   registers the URL scheme and keeps a deep link; answers null at once,
//   while the registration goes on by itself.
// Returns false for every other name, and for every name in a shipped build,
// which compiles none of test_build/ and keeps only this stand-in.
#ifdef QV_TEST_BUILD
bool dispatch_test_command(const CommandContext& ctx, std::string_view name, const JsonWithDuplicates& args,
                           const Reply& reply);
#else
inline bool dispatch_test_command(const CommandContext&, std::string_view, const JsonWithDuplicates&, const Reply&) {
  return false;
}
#endif

}  // namespace qv
