/*
 * Keeps one cached, lower-cased list of running processes and answers which of them run a given
 * executable. find_game_pids refreshes the list under its mutex when it is older than the caller
 * allows, then matches by full path. wait_for_game_exit polls with maximum age 0 between timer
 * waits.
 */
#include "games/process_table.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "core/utf8.h"
#include "platform/files.h"
#include "platform/process.h"

namespace qv {
namespace {

struct KnownProcess {
  std::uint32_t pid;
  std::optional<std::string> lower_exe;  // lower-cased once per refresh
};

struct ProcessTable {
  std::mutex mutex;
  std::vector<KnownProcess> processes;
  std::optional<std::chrono::steady_clock::time_point> refreshed_at;
  std::uint64_t refreshes = 0;
};

ProcessTable& PROCESS_TABLE() {
  static auto* table = new ProcessTable;  // never destroyed: workers may still look up at exit
  return *table;
}

}  // namespace

std::vector<std::uint32_t> find_game_pids(std::string_view path, std::uint32_t max_age_seconds) {
  // The process list names each program by its resolved path; a game
  // installed under a linked folder would never match as written.
  const std::string wanted = lower_case(platform::resolved_path(path).value_or(std::string(path)));
  ProcessTable& table = PROCESS_TABLE();
  std::lock_guard lock(table.mutex);
  const auto now = std::chrono::steady_clock::now();
  // Age is counted in whole seconds, truncated: with maximum age 1, a list 0.9 s old is reused and
  // one 1.0 s old is refreshed, and maximum age 0 always refreshes.
  const bool stale =
      !table.refreshed_at ||
      std::chrono::duration_cast<std::chrono::seconds>(now - *table.refreshed_at).count() >= max_age_seconds;
  if (stale) {
    table.processes.clear();
    for (auto& p : platform::list_processes()) {
      std::optional<std::string> lower;
      // A process whose path the list lacks gets no lower-cased name and so never matches.
      if (p.exe) lower = lower_case(*p.exe);
      table.processes.push_back({p.pid, std::move(lower)});
    }
    table.refreshed_at = now;
    ++table.refreshes;
  }
  std::vector<std::uint32_t> pids;
  for (const auto& p : table.processes)
    if (p.lower_exe && *p.lower_exe == wanted) pids.push_back(p.pid);
  return pids;
}

std::uint64_t process_table_refreshes() {
  ProcessTable& table = PROCESS_TABLE();
  std::lock_guard lock(table.mutex);
  return table.refreshes;
}

Task<bool> wait_for_game_exit(std::string path, std::uint32_t attempts) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  for (std::uint32_t i = 0; i < attempts; ++i) {
    timer.expires_after(std::chrono::milliseconds(250));
    co_await timer.async_wait(asio::use_awaitable);
    // Maximum age 0 makes each check take a fresh list rather than reuse one from a poll.
    if (find_game_pids(path, 0).empty()) co_return true;
  }
  co_return false;
}

}  // namespace qv
