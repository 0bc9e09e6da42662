// update/installer_command.h — what the launcher's own installer is started
// with. Pure; any thread.
#pragma once

#include <string>
#include <vector>

namespace qv::update {

// The installer's arguments: "/P" (passive install, the updater's default
// mode), "/UPDATE", "/R" (start the launcher again afterwards), "/ARGS",
// then the launcher's own arguments after its program path, unchanged. This
// is the argv where programs take one (Linux).
std::vector<std::string> installer_arguments(const std::vector<std::string>& launcher_arguments);

// The same as one Windows command line: the four switches as they are, then
// each of the launcher's arguments quoted by quote_windows_argument
// (core/command_line.h), all joined with single blanks.
std::string installer_command_line(const std::vector<std::string>& launcher_arguments);

}  // namespace qv::update
