#include "platform/process.h"
#include "platform/linux/linux_spawn.h"

#include <dirent.h>
#include <signal.h>
// WIFEXITED and WEXITSTATUS: <stdlib.h> defines them as well, and the
// include check credits them to whichever header came first.
#include <sys/wait.h>  // IWYU pragma: keep
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <memory>

#include "platform/files.h"
#include "platform/linux/posix.h"

namespace qv::platform {
namespace {

using posix::error_text;

std::optional<std::uint32_t> pid_from_name(std::string_view name) {
  std::uint32_t pid = 0;
  const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (ec != std::errc() || end != name.data() + name.size() || pid == 0) return std::nullopt;
  return pid;
}

template <class F>
void for_each_pid(F visit) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir("/proc"), ::closedir);
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (const auto pid = pid_from_name(entry->d_name)) visit(*pid);
  }
}

// The target of <pid>/exe under the open /proc folder: one readlinkat into
// a buffer on the stack, and the text allocated once at its length. A path
// longer than the buffer (rare) is read again into a growing one.
std::optional<std::string> exe_of(int proc_fd, std::string_view pid_name) {
  char link[32];
  if (pid_name.size() + 5 > sizeof link) return std::nullopt;
  std::memcpy(link, pid_name.data(), pid_name.size());
  std::memcpy(link + pid_name.size(), "/exe", 5);
  char target[4096];
  const ssize_t n = ::readlinkat(proc_fd, link, target, sizeof target);
  if (n < 0) return std::nullopt;
  if (static_cast<std::size_t>(n) < sizeof target) return std::string(target, static_cast<std::size_t>(n));
  std::string longer(2 * sizeof target, '\0');
  while (true) {
    const ssize_t m = ::readlinkat(proc_fd, link, longer.data(), longer.size());
    if (m < 0) return std::nullopt;
    if (static_cast<std::size_t>(m) < longer.size()) {
      longer.resize(static_cast<std::size_t>(m));
      return longer;
    }
    longer.resize(longer.size() * 2);
  }
}

// The parent of a process, from /proc/<pid>/stat ("pid (comm) state ppid …",
// where comm may itself hold parentheses and blanks).
std::optional<std::uint32_t> parent_of(std::uint32_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return std::nullopt;
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 4 >= stat.size()) return std::nullopt;
  std::size_t start = close + 4;  // past ") S "
  const std::size_t end = stat.find(' ', start);
  std::uint32_t ppid = 0;
  const auto [p, ec] = std::from_chars(stat.data() + start, stat.data() + (end == std::string::npos ? stat.size() : end), ppid);
  if (ec != std::errc()) return std::nullopt;
  return ppid;
}

// The argument vector as the system wants it; the strings stay owned here.
struct Argv {
  std::vector<std::string> items;
  std::vector<char*> pointers;
  Argv(std::string_view program, const std::vector<std::string>& args) {
    items.emplace_back(program);
    items.insert(items.end(), args.begin(), args.end());
    for (auto& s : items) pointers.push_back(s.data());
    pointers.push_back(nullptr);
  }
};

// A path or argument the system cannot take (a NUL would cut it short).
bool passable(std::string_view text) { return text.find('\0') == std::string_view::npos; }

Result<Unit> check_start(std::string_view program, const std::vector<std::string>& args) {
  if (!is_absolute_path(program) || !passable(program)) return fail(error_text(ENOENT));
  for (const auto& a : args)
    if (!passable(a)) return fail(error_text(EINVAL));
  return Unit{};
}

}  // namespace

std::vector<ProcessEntry> list_processes() {
  std::vector<ProcessEntry> out;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir("/proc"), ::closedir);
  if (!dir) return out;
  const int proc_fd = ::dirfd(dir.get());
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (const auto pid = pid_from_name(name)) out.push_back({*pid, exe_of(proc_fd, name)});
  }
  return out;
}

Result<Unit> start_detached(std::string_view program, const std::vector<std::string>& args,
                            std::string_view working_folder) {
  if (auto ok = check_start(program, args); !ok) return ok;
  if (!passable(working_folder)) return fail(error_text(ENOENT));
  Argv argv(program, args);
  using namespace linux_spawn;
  const Spawned started =
      spawn_program(argv.items, {.parent = Parent::none, .working_folder = std::string(working_folder)});
  if (started.error != 0) return fail(error_text(started.error));
  return Unit{};
}

Result<int> run_and_wait(std::string_view program, const std::vector<std::string>& args) {
  if (auto ok = check_start(program, args); !ok) return ok.failure();
  Argv argv(program, args);
  const linux_spawn::Spawned started = linux_spawn::spawn_program(argv.items, {});
  if (started.error != 0) return fail(error_text(started.error));
  const linux_spawn::Waited waited = linux_spawn::wait_for_child(started.pid);
  if (waited.error != 0) return fail(error_text(waited.error));
  const int status = waited.status;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

void end_process(std::uint32_t pid, EndMode mode) {
  // Process 1 would take the whole machine with it.
  if (pid <= 1 || pid > static_cast<std::uint32_t>(std::numeric_limits<pid_t>::max())) return;
  if (mode == EndMode::plain) {
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    return;
  }
  std::multimap<std::uint32_t, std::uint32_t> children;
  for_each_pid([&](std::uint32_t p) {
    if (const auto parent = parent_of(p)) children.emplace(*parent, p);
  });
  std::vector<std::uint32_t> tree{pid};
  for (std::size_t i = 0; i < tree.size(); ++i) {
    const auto [first, last] = children.equal_range(tree[i]);
    for (auto it = first; it != last; ++it) tree.push_back(it->second);
  }
  // Stop the whole tree first so that no member can start another before it ends.
  for (const auto p : tree) ::kill(static_cast<pid_t>(p), SIGSTOP);
  for (const auto p : tree) ::kill(static_cast<pid_t>(p), SIGKILL);
}

}  // namespace qv::platform
