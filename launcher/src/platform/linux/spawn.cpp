/*
 * Starts a child with posix_spawn or posix_spawnp from an argument vector and the current
 * environment, and returns its pid or the error number without waiting. File actions, run in order
 * in the child, point standard input (unless kept), standard output and standard error (unless
 * kept) at /dev/null, then close every descriptor above standard error. Spawn attributes clear the
 * signal mask and reset every signal to its default action.
 */
#include "platform/linux/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace qv::platform::linux_spawn {

Spawned spawn_program(const std::vector<std::string>& argv, const SpawnOptions& options) {
  std::vector<char*> pointers;
  pointers.reserve(argv.size() + 1);
  // The cast only fits posix_spawn's char* array; it does not write through these pointers.
  for (const auto& a : argv) pointers.push_back(const_cast<char*>(a.c_str()));
  pointers.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.input == Stream::to_null)
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Our standard output may be a protocol channel (the headless host):
  // nothing a child prints may reach it.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // The dup2 comes after standard output was opened on /dev/null, so error lands there too;
  // reordering the actions would break that.
  if (options.error == Stream::to_null) posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // Closes descriptors from 3 up in the child whether or not they are marked close-on-exec.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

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
  // pid 0 with a nonzero error tells callers that nothing was started.
  if (error != 0) return {0, error};
  return {pid, 0};
}

}  // namespace qv::platform::linux_spawn
