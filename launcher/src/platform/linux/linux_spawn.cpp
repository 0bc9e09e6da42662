#include "platform/linux/linux_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <utility>

extern char** environ;

namespace qv::platform::linux_spawn {
namespace {

// Whether some child is between its fork and its exec; see the header.
// Never destroyed: a start may run while the process ends.
struct Window {
  std::mutex mutex;
  std::condition_variable closed;
  bool open = false;
  std::function<void()> on_wait;  // tests only
};

Window& window() {
  static auto* const w = new Window();
  return *w;
}

// Taken for the whole of one start.
class InWindow {
 public:
  InWindow() {
    Window& w = window();
    std::unique_lock lock(w.mutex);
    if (w.open && w.on_wait) {
      auto on_wait = std::exchange(w.on_wait, {});
      lock.unlock();
      on_wait();
      lock.lock();
    }
    w.closed.wait(lock, [&] { return !w.open; });
    w.open = true;
  }
  ~InWindow() { close(); }
  InWindow(const InWindow&) = delete;
  InWindow& operator=(const InWindow&) = delete;

  static void close() {
    Window& w = window();
    {
      std::lock_guard lock(w.mutex);
      w.open = false;
    }
    w.closed.notify_all();
  }
};

// In a forked child, before exec: only async-signal-safe calls.
void reset_child_signals() {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; ++s) ::sigaction(s, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

void null_standard_descriptors(const SpawnOptions& options) {
  const int null = ::open("/dev/null", O_RDWR);
  if (null < 0) return;
  if (options.input == Stream::to_null) ::dup2(null, STDIN_FILENO);
  ::dup2(null, STDOUT_FILENO);
  if (options.error == Stream::to_null) ::dup2(null, STDERR_FILENO);
  if (null > 2) ::close(null);
}

Spawned spawn_orphan(const std::vector<char*>& pointers, const SpawnOptions& options) {
  // The grandchild reports a failed chdir or exec through this pipe; a
  // successful exec closes it unseen.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return {0, errno};

  // Two forks: the middle child starts a new session, forks the program and
  // ends at once, so the program is nobody's child here and never lingers
  // as a zombie of the launcher.
  const pid_t middle = ::fork();
  if (middle < 0) {
    const int e = errno;
    ::close(report[0]);
    ::close(report[1]);
    return {0, e};
  }
  if (middle == 0) {
    ::close(report[0]);
    ::setsid();
    const pid_t program_pid = ::fork();
    if (program_pid != 0) ::_exit(program_pid < 0 ? 1 : 0);
    reset_child_signals();
    null_standard_descriptors(options);
    // Keep only the report pipe (as descriptor 3) beyond the standard three.
    if (report[1] != 3) {
      ::dup2(report[1], 3);
      ::close(report[1]);
    }
    ::fcntl(3, F_SETFD, FD_CLOEXEC);
    ::closefrom(4);
    int error = 0;
    if (!options.working_folder.empty() && ::chdir(options.working_folder.c_str()) != 0) error = errno;
    if (error == 0) {
      if (options.lookup == Lookup::search_path)
        ::execvpe(pointers[0], pointers.data(), environ);
      else
        ::execve(pointers[0], pointers.data(), environ);
      error = errno;
    }
    [[maybe_unused]] const ssize_t n = ::write(3, &error, sizeof error);
    ::_exit(127);
  }
  ::close(report[1]);
  int error = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  const Waited waited = wait_for_child(middle);
  if (got == static_cast<ssize_t>(sizeof error) && error != 0) return {0, error};
  if (!WIFEXITED(waited.status) || WEXITSTATUS(waited.status) != 0) return {0, EAGAIN};
  return {0, 0};
}

}  // namespace

Spawned spawn_program(const std::vector<std::string>& argv, const SpawnOptions& options) {
  // Held until the child has run its program (or failed to): posix_spawn
  // returns then, and spawn_orphan once the report pipe has closed.
  const InWindow one_at_a_time;
  std::vector<char*> pointers;
  pointers.reserve(argv.size() + 1);
  for (const auto& a : argv) pointers.push_back(const_cast<char*>(a.c_str()));
  pointers.push_back(nullptr);
  if (options.parent == Parent::none) return spawn_orphan(pointers, options);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.input == Stream::to_null)
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Our standard output may be a protocol channel (the headless host):
  // nothing a child prints may reach it.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (options.error == Stream::to_null) posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  if (!options.working_folder.empty())
    posix_spawn_file_actions_addchdir_np(&actions, options.working_folder.c_str());

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (options.session == Session::own) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attr, flags);

  pid_t pid = 0;
  const int error = options.lookup == Lookup::search_path
                        ? posix_spawnp(&pid, pointers[0], &actions, &attr, pointers.data(), environ)
                        : posix_spawn(&pid, pointers[0], &actions, &attr, pointers.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return {0, error};
  return {pid, 0};
}

#ifdef QV_TEST_BUILD
void hold_window_for_tests(std::function<void()> on_wait) {
  Window& w = window();
  std::unique_lock lock(w.mutex);
  w.closed.wait(lock, [&] { return !w.open; });
  w.open = true;
  w.on_wait = std::move(on_wait);
}

void close_held_window() { InWindow::close(); }
#endif

Waited wait_for_child(pid_t pid) {
  Waited waited;
  while (::waitpid(pid, &waited.status, 0) < 0) {
    if (errno != EINTR) {
      waited.error = errno;
      break;
    }
  }
  return waited;
}

}  // namespace qv::platform::linux_spawn
