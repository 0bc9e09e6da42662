// platform/linux/linux_spawn.h — the one way this layer starts a child program:
// an argument vector, never a shell; standard streams sent to /dev/null
// unless kept; every other descriptor of ours closed (a game, installer or
// file manager that kept our single-instance socket or a listener would
// break the next start); the signal mask and dispositions reset, since our
// threads may block or ignore signals. Any thread; does not wait, and
// wait_for_child is the one way to wait for what it started.
//
// One start at a time: a child holds a copy of every descriptor of ours
// from its fork to its exec, among them, for that moment, the write
// descriptor of an installer another thread is saving. Were that installer
// started then, the system would refuse it as "Text file busy". So each
// start waits until no other child is between its fork and its exec (a short
// wait: the children close our descriptors first thing); a file closed
// before its own start began is then held by no child.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace qv::platform::linux_spawn {

enum class Lookup { exact_path, search_path };
enum class Session { inherit, own };  // own: the child outlives the launcher
enum class Stream { to_null, keep };
// none: started through a middle child that starts a session of its own,
// starts the program and ends at once, so the program is nobody's child here
// and never lingers as a zombie of the launcher (its pid is not known).
enum class Parent { us, none };

struct SpawnOptions {
  Lookup lookup = Lookup::exact_path;
  Session session = Session::inherit;
  Stream input = Stream::to_null;
  Stream error = Stream::to_null;  // standard output always goes to /dev/null
  Parent parent = Parent::us;
  std::string working_folder = {};  // "" keeps ours
};

struct Spawned {
  pid_t pid = 0;   // 0 with Parent::none
  int error = 0;  // the system's error number when nothing was started
};

// `argv` must not be empty. With Parent::none, a program that could not be
// started (or a working folder it could not enter) is still reported.
Spawned spawn_program(const std::vector<std::string>& argv, const SpawnOptions& options);

struct Waited {
  int status = 0;  // as waitpid reports it
  int error = 0;   // the system's error number when the wait failed
};

// Waits for a child started with Parent::us to end; an interrupted wait is
// waited again. Blocks.
Waited wait_for_child(pid_t pid);

#ifdef QV_TEST_BUILD
// For tests: the window between a fork and its exec taken, as a start takes
// it, so that a test's own child can stand for one of ours held there.
// `on_wait` runs once, on the thread of the first start that then finds it
// taken, before that start waits; it must end the test's child and call
// close_held_window().
void hold_window_for_tests(std::function<void()> on_wait);
void close_held_window();
#endif

}  // namespace qv::platform::linux_spawn
