// platform/linux/spawn.h — the one way this layer starts a child program:
// an argument vector, never a shell; standard streams sent to /dev/null
// unless kept; every other descriptor of ours closed (a game, installer or
// file manager that kept our single-instance socket or a listener would
// break the next start); the signal mask and dispositions reset, since our
// threads may block or ignore signals. Any thread; does not wait.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace qv::platform::linux_spawn {

enum class Lookup { exact_path, search_path };
enum class Session { inherit, own };  // own: the child outlives the launcher
enum class Stream { to_null, keep };

struct SpawnOptions {
  Lookup lookup = Lookup::exact_path;
  Session session = Session::inherit;
  Stream input = Stream::to_null;
  Stream error = Stream::to_null;  // standard output always goes to /dev/null
};

struct Spawned {
  pid_t pid = 0;
  int error = 0;  // the system's error number when nothing was started
};

// `argv` must not be empty.
Spawned spawn_program(const std::vector<std::string>& argv, const SpawnOptions& options);

}  // namespace qv::platform::linux_spawn
