// Benchmark, not a test: one poll round of the page (the local state of 50
// games, as game_local answers it) on a machine running several hundred
// processes. Shows how many process-list refreshes a round costs, how long
// the cold first round takes, the rounds after it (min/median/max) and one
// refresh of the process list on its own (min/median/max).
// Usage: games-poll-bench [games] [processes] [rounds]
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/utf16.h"
#include "games/local_state.h"
#include "games/process_table.h"
#include "platform/linux/registry_store.h"
#include "platform/process.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Builds a REG_SZ value: the text as UTF-16LE followed by two zero bytes, the UTF-16 terminator,
// so "1.0" becomes 6 bytes plus 2, 8 in all.
qv::platform::RegistryValue sz(const std::string& text) {
  return {qv::platform::reg_type::sz, *qv::utf16le_from_utf8(text) + std::string(2, '\0')};
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  // Defaults are 50 games, 450 processes and 7 rounds.
  const int games = argc > 1 ? std::atoi(argv[1]) : 50;
  const int processes = argc > 2 ? std::atoi(argv[2]) : 450;
  // At least two rounds, so the set of rounds after the cold one is never empty when its spread is
  // printed.
  const int rounds = std::max(2, argc > 3 ? std::atoi(argv[3]) : 7);

  // mkdtemp rewrites the XXXXXX in place, so it needs the string's own writable buffer, and it
  // yields a new, unique folder.
  std::string pattern = (fs::temp_directory_path() / "qv-bench-XXXXXX").string();
  const fs::path root = mkdtemp(pattern.data());
  // Set before any registry write below, replacing any value the environment already had (last
  // argument 1).
  setenv("QV_REGISTRY_DIR", (root / "registry").c_str(), 1);
  // Each game gets a folder holding a one-byte game.exe and an Uninstall entry under the current
  // user with version, location, icon ("path",0) and an uninstall string ending in /S; the write
  // results are discarded.
  for (int i = 0; i < games; ++i) {
    const std::string name = "Game " + std::to_string(i);
    const fs::path dir = root / name;
    fs::create_directories(dir);
    std::ofstream(dir / "game.exe") << "x";
    const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + name;
    using qv::platform::Hive;
    using qv::platform::Overwrite;
    (void)qv::platform::set_value(Hive::current_user, key, "DisplayVersion", sz("1.0." + std::to_string(i)), Overwrite::allow);
    (void)qv::platform::set_value(Hive::current_user, key, "InstallLocation", sz(dir.string()), Overwrite::allow);
    (void)qv::platform::set_value(Hive::current_user, key, "DisplayIcon", sz("\"" + (dir / "game.exe").string() + "\",0"), Overwrite::allow);
    (void)qv::platform::set_value(Hive::current_user, key, "UninstallString", sz("\"" + (dir / "uninstall.exe").string() + "\" /S"), Overwrite::allow);
  }

  std::vector<pid_t> children;
  std::string program = "/bin/sleep", seconds = "600";
  char* child_argv[] = {program.data(), seconds.data(), nullptr};
  // Spawns sleepers to fill the process list; a failed spawn is not kept, so fewer children than
  // asked may run, which the line below shows beside the total.
  for (int i = 0; i < processes; ++i) {
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, child_argv, environ) == 0) children.push_back(pid);
  }
  std::printf("%d games, %zu processes running (%zu started here)\n", games, qv::platform::list_processes().size(),
              children.size());
  std::vector<double> later;
  for (int r = 0; r < rounds; ++r) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // the list has aged, as between the page's polls
    // The counter read before and after a round gives the refreshes that round cost.
    const auto refreshes = qv::process_table_refreshes();
    const auto start = Clock::now();
    for (int i = 0; i < games; ++i) (void)qv::local_game_info("Game " + std::to_string(i), "game.exe");
    const double ms = ms_since(start);
    // Round one stays out of this set, since it is reported as cold.
    if (r > 0) later.push_back(ms);
    std::printf("round %d%s: %.2f ms, %llu process-list refresh(es)\n", r + 1, r == 0 ? " (cold)" : "", ms,
                static_cast<unsigned long long>(qv::process_table_refreshes() - refreshes));
  }
  std::vector<double> refresh;
  for (int i = 0; i < 20; ++i) {
    const auto start = Clock::now();
    (void)qv::find_game_pids("/none", 0);
    refresh.push_back(ms_since(start));
  }
  // Takes the vector by copy so sorting leaves the caller's alone; the median is element size/2,
  // the upper middle for even counts, e.g. index 3 of 6 rounds.
  const auto spread = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    char text[96];
    std::snprintf(text, sizeof text, "min %.2f  median %.2f  max %.2f ms", v.front(), v[v.size() / 2], v.back());
    return std::string(text);
  };
  std::printf("rounds after the first: %s\none refresh alone (20 times): %s\n", spread(later).c_str(),
              spread(refresh).c_str());

  // Every child is killed and then reaped, so none is left as a zombie; the error_code keeps a
  // failed removal from throwing.
  for (const pid_t pid : children) kill(pid, SIGKILL);
  for (const pid_t pid : children) waitpid(pid, nullptr, 0);
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return 0;
}
