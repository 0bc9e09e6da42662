// platform/update_installer.h — starting the launcher's own update installer,
// which outlives the launcher, and what that needs from the system. Any
// thread.
//
// The installer is written into a folder of its own that only this user can
// enter, and started on its own: in a session of its own, without any of the
// launcher's descriptors (its standard streams are the null device), so the
// single-instance socket, listeners and the host's pipes never leak into it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/package_kind.h"
#include "core/result.h"

namespace qv::platform {

// Whether this system can start an installer of that kind. On Linux an ELF
// executable or a "#!" script stands in for the Windows executable installer;
// on Windows the executable ("MZ") and the Windows Installer package.
bool can_start_update_installer(PackageKind kind);

// The file name the installer of that kind is written under: msiexec wants
// a package it can tell by its ending.
std::string update_installer_file_name(PackageKind kind);

// A new folder under the temporary folder, named from `prefix` and random
// characters, mode 0700; created afresh, so nothing planted there in advance
// (a link or a folder of someone else) is used. The installer goes in with
// write_private_file (platform/private_files.h). Fails with the system's text.
Result<std::filesystem::path> make_fresh_private_folder(std::string_view prefix);

// Starts the installer of that kind (one can_start_update_installer accepts)
// so that it updates this launcher in passive mode and starts it again with
// `launcher_arguments`, and does not wait for it. An executable gets
// update_installer_arguments (core/update_installer_command.h; on Windows
// their raw line, update_installer_command_tail); a Windows Installer package
// is given to System32's msiexec. On Windows both start through the shell ("open", shown normally).
// Fails with the system's text when it cannot be started.
Result<Unit> start_update_installer(const std::filesystem::path& installer, PackageKind kind,
                             const std::vector<std::string>& launcher_arguments);

}  // namespace qv::platform
