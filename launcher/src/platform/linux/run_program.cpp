#include "platform/run_program.h"
#include "platform/linux/linux_spawn.h"

// WIFEXITED and WEXITSTATUS: <stdlib.h> defines them as well, and the
// include check credits them to whichever header came first.
#include <sys/wait.h>  // IWYU pragma: keep

namespace qv::platform {

std::optional<int> run_quietly_and_wait(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return std::nullopt;
  using namespace linux_spawn;
  const Spawned started = spawn_program(argv, {.lookup = Lookup::search_path, .input = Stream::keep});
  if (started.error != 0) return std::nullopt;
  const Waited waited = wait_for_child(started.pid);
  if (waited.error != 0 || !WIFEXITED(waited.status)) return std::nullopt;
  return WEXITSTATUS(waited.status);
}

}  // namespace qv::platform
