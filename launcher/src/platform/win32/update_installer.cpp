#include "platform/update_installer.h"

#include <windows.h>


#include "core/update_installer_command.h"
#include "core/windows_path.h"
#include "platform/folders.h"
#include "platform/win32/security.h"
#include "platform/win32/shell_open.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_spawn.h"

namespace qv::platform {

using namespace win32;

namespace {

// The System32 folder under SYSTEMROOT; without the variable (or with one
// that names no absolute folder) the system's own System32, never a
// namesake found on the search path.
std::wstring system_msiexec() {
  const wchar_t* root = ::_wgetenv(L"SYSTEMROOT");
  if (root != nullptr && is_absolute_windows_path(utf8_from_wide(root)))
    return std::filesystem::path(root) / L"System32" / L"msiexec.exe";
  return system_file(L"msiexec.exe");
}

}  // namespace

bool can_start_update_installer(PackageKind kind) {
  return kind == PackageKind::windows_executable || kind == PackageKind::windows_installer;
}

std::string update_installer_file_name(PackageKind kind) {
  return kind == PackageKind::windows_installer ? "QV-GAME-setup.msi" : "QV-GAME-setup.exe";
}

Result<std::filesystem::path> make_fresh_private_folder(std::string_view prefix) {
  const auto temp = known_folder(KnownFolder::temp);
  if (!temp) return fail("no temporary folder");
  const auto wide_prefix = wide_from_utf8(prefix);
  if (!wide_prefix) return fail(system_error_text(ERROR_INVALID_NAME));
  auto owner_only = OwnerOnly::make();
  if (!owner_only) return fail(system_error_text(ERROR_ACCESS_DENIED));
  DWORD error = ERROR_ALREADY_EXISTS;
  for (int attempt = 0; attempt < 16 && error == ERROR_ALREADY_EXISTS; ++attempt) {
    const std::filesystem::path folder = *temp / (*wide_prefix + random_hex(6));
    // Made afresh: a name already taken (by a folder or link planted in
    // advance) fails, and another name is tried.
    if (::CreateDirectoryW(folder.c_str(), owner_only->attributes())) return folder;
    error = ::GetLastError();
  }
  return fail(system_error_text(error));
}

Result<Unit> start_update_installer(const std::filesystem::path& installer, PackageKind kind,
                             const std::vector<std::string>& launcher_arguments) {
  // Through the shell, as a double click would: an installer that asks for
  // administrator rights then gets the elevation prompt, where a plain
  // process start would fail it. The shell starts it with no handle of ours
  // (ours are made not inheritable in any case), so it cannot hold the
  // single-instance pipe the next launcher needs, and it outlives us.
  const std::string package = utf8_from_wide(installer.native());
  const auto start = kind == PackageKind::windows_installer
                         ? program_start(utf8_from_wide(system_msiexec()), {},
                                         update_msiexec_command_tail(package, launcher_arguments))
                         : program_start(package, {}, update_installer_command_tail(launcher_arguments));
  if (!start) return start.failure();
  return shell_open(utf8_from_wide(start->program), start->parameters);
}

}  // namespace qv::platform
