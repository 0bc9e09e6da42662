// core/installer_command.h — what the launcher's own installer is started
// with. Pure; any thread.
#pragma once

#include <string>
#include <vector>

namespace qv {

// The executable installer's arguments: "/P" (passive install, the
// updater's default mode), "/UPDATE", "/R" (start the launcher again
// afterwards), "/ARGS", then the launcher's own arguments after its program
// path, unchanged.
std::vector<std::string> installer_arguments(const std::vector<std::string>& launcher_arguments);

// The command line after the program for a Windows Installer package given
// to msiexec: "/i", the package, "/passive", "/promptrestart",
// "AUTOLAUNCHAPP=True" and LAUNCHAPPARGS holding the launcher's arguments as
// one Windows command line. msiexec reads a property's value in double
// quotes with each quote inside doubled, not by the C runtime's rule, so the
// property is written in that form and cannot end early or add a switch.
std::string msiexec_command_tail(const std::string& package, const std::vector<std::string>& launcher_arguments);

}  // namespace qv
