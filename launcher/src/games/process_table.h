// games/process_table.h — which processes run a game's executable, and
// waiting for them to go. Ending them is platform::end_process, called by
// game_close with the ids found here.
//
// PROCESS_TABLE, the one process-wide list of running processes, lives
// behind its own lock from first use until the process ends. A lookup
// refreshes it only when it is at least as old as the caller allows, so the
// page's poll of every game costs one refresh, while an exit wait (maximum
// age 0) always sees the system as it is now.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/runtime.h"

namespace qv {

// The ids of the processes whose executable path, lower-cased by the
// Unicode rules, equals `path` resolved (every link on the way followed, as
// the process list gives paths) and lower-cased the same way; in the list's
// order. So a program reached through a linked folder matches, while another
// file, wherever it lies, does not. Refreshes the list first when it was never refreshed or when the
// whole seconds since the last refresh are at least `max_age_seconds`. Any
// thread; holds the lock for the whole call and never waits.
std::vector<std::uint32_t> find_game_pids(std::string_view path, std::uint32_t max_age_seconds);

// How many times the list has been refreshed so far (for benchmarks).
std::uint64_t process_table_refreshes();

// Up to `attempts` times: wait 250 ms on a runtime timer, then look the path
// up afresh; true as soon as no process has it, false after the last
// attempt (at once for 0 attempts). A task on the runtime.
Task<bool> wait_for_game_exit(std::string path, std::uint32_t attempts);

}  // namespace qv
