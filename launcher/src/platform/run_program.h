// platform/run_program.h — running a system tool and waiting for it, quietly.
// Blocks the calling thread: never on the main thread or a runtime worker.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qv::platform {

// Runs argv[0] (looked up on the search path when it holds no "/") with the
// given arguments, as an argument vector (never through a shell), no console,
// standard output and error discarded, standard input inherited and no other
// descriptor of ours passed on. Waits for it to end. Its exit code, or
// nothing when it could not be started or was ended by a signal.
//
// On Windows argv[0] must be an absolute path (system tools are run from
// System32: one found on the search path may be a namesake); the tool runs
// with CREATE_NO_WINDOW and inherits no handle at all, standard input
// included.
std::optional<int> run_quietly_and_wait(const std::vector<std::string>& argv);

}  // namespace qv::platform
