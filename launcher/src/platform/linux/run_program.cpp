#include "platform/run_program.h"
#include "platform/linux/linux_spawn.h"

#include <sys/wait.h>

#include <cerrno>

namespace qv::platform {

std::optional<int> run_quietly_and_wait(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return std::nullopt;
  using namespace linux_spawn;
  const Spawned started = spawn_program(argv, {.lookup = Lookup::search_path, .input = Stream::keep});
  if (started.error != 0) return std::nullopt;
  const pid_t pid = started.pid;

  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return std::nullopt;
  if (!WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

}  // namespace qv::platform
