#include "platform/run_program.h"

#include <windows.h>

#include "platform/win32/win32_spawn.h"
#include "platform/win32/wide.h"

namespace qv::platform {

using namespace win32;

std::optional<int> run_quietly_and_wait(const std::vector<std::string>& argv) {
  if (argv.empty()) return std::nullopt;
  const auto program = wide_from_utf8(argv[0]);
  if (!program) return std::nullopt;
  // Without a console window; inheriting nothing, its output has nowhere of
  // ours to go.
  auto started = spawn_program({*program, {argv.begin() + 1, argv.end()}, {}, CREATE_NO_WINDOW, {}});
  if (!started) return std::nullopt;
  auto code = wait_for_exit(*started);
  if (!code) return std::nullopt;
  return *code;
}

}  // namespace qv::platform
