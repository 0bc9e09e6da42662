// platform/process.h — the process list, starting programs and ending
// processes. Any thread. run_and_wait waits for its program, and on Windows
// end_process waits for the taskkill it runs; nothing else here waits.
//
// Programs are always started from an absolute path with an argument vector,
// never through a shell, and inherit no descriptors beyond the standard
// three, which are pointed at the null device. Failure texts are the
// system's own description of the error.
//
// On Windows the arguments become one command line by the C runtime's
// splitting rule (core/command_line.h), the program is named apart from it,
// no handle is inherited, and games and installers start as ordinary
// processes (no creation flags).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace qv::platform {

struct ProcessEntry {
  std::uint32_t pid = 0;
  std::optional<std::string> exe;  // the full executable path; absent when the system gives none
};

// Every process running now, with its executable path where the system
// gives one (on Linux the target of /proc/<pid>/exe).
std::vector<ProcessEntry> list_processes();

// Starts `program` with `args`, in `working_folder` when it is not empty,
// and does not wait: the program runs in a session of its own, outlives the
// launcher and is never a child to reap. Fails when it could not be started
// (also when the path is not absolute).
Result<Unit> start_detached(std::string_view program, const std::vector<std::string>& args,
                            std::string_view working_folder);

// Runs `program` with `args`, waits for it and answers its exit code (a
// program ended by a signal answers 128 plus the signal's number). Its output
// is discarded. Blocks: call it on the blocking pool. Fails when it could not
// be started (also when the path is not absolute).
Result<int> run_and_wait(std::string_view program, const std::vector<std::string>& args);

// Ends a process: plain asks it to end (it may refuse); forced ends it and
// all its descendants at once. Errors (no such process, no right) are
// ignored; the caller learns the outcome from the process list. On Linux a
// signal, sent without waiting. On Windows System32's taskkill, run quietly
// and waited for, so the call blocks until the tool ends (a game's close runs
// it within its task, as the close's steps say): "/PID n" plain (it asks the
// process's windows to close), "/PID n /T /F" forced.
enum class EndMode { plain, forced_with_descendants };
void end_process(std::uint32_t pid, EndMode mode);

}  // namespace qv::platform
