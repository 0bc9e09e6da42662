#include "platform/update_installer.h"
#include "platform/linux/linux_spawn.h"

#include <stdlib.h>

#include <cerrno>

#include "core/update_installer_command.h"
#include "platform/folders.h"
#include "platform/linux/posix.h"

namespace qv::platform {
namespace {

Failure system_failure(int error) { return fail(posix::error_text(error)); }

}  // namespace

bool can_start_update_installer(PackageKind kind) {
  return kind == PackageKind::elf_executable || kind == PackageKind::script;
}

Result<std::filesystem::path> make_fresh_private_folder(std::string_view prefix) {
  const auto temp = known_folder(KnownFolder::temp);
  if (!temp) return fail("no temporary folder");
  std::string pattern = (*temp / (std::string(prefix) + "XXXXXX")).string();
  // mkdtemp makes the folder with mode 0700 and fails on anything that is
  // already there under that name, a link included.
  if (::mkdtemp(pattern.data()) == nullptr) return system_failure(errno);
  return std::filesystem::path(pattern);
}

std::string update_installer_file_name(PackageKind) { return "QV-GAME-setup"; }

Result<Unit> start_update_installer(const std::filesystem::path& installer, PackageKind,
                             const std::vector<std::string>& launcher_arguments) {
  std::vector<std::string> argv_text{installer.string()};
  for (std::string& argument : update_installer_arguments(launcher_arguments)) argv_text.push_back(std::move(argument));
  using namespace linux_spawn;
  // Its own session, so it outlives the launcher.
  const Spawned started = spawn_program(argv_text, {.session = Session::own});
  if (started.error != 0) return system_failure(started.error);
  return Unit{};
}

}  // namespace qv::platform
