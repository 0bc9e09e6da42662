// core/update_installer_command.h — what the launcher's own update installer
// is started with. Pure; any thread.
#pragma once

#include <string>
#include <vector>

namespace qv {

// The executable installer's arguments: "/P" (passive install, the
// updater's default mode), "/UPDATE", "/R" (start the launcher again
// afterwards), "/ARGS", then the launcher's own arguments after its program
// path, unchanged.
std::vector<std::string> update_installer_arguments(const std::vector<std::string>& launcher_arguments);

// The same as the command line after the program, for Windows: the four
// switches bare, as the installer reads its raw line, then the launcher's
// arguments. The installer takes everything after "/ARGS" up to its next
// switch as what the launcher is started with again, so each of those is
// wrapped in double quotes when it is empty or holds a blank, a tab or "/"
// (so none is taken for a switch of the installer's), and escaped by the C
// runtime's rule, by which the restarted launcher reads them back.
std::string update_installer_command_tail(const std::vector<std::string>& launcher_arguments);

// The command line after the program for a Windows Installer package given
// to msiexec: "/i", the package, "/passive", "/promptrestart",
// "AUTOLAUNCHAPP=True" and LAUNCHAPPARGS holding the launcher's arguments as
// one Windows command line. msiexec reads a property's value in double
// quotes with each quote inside doubled, not by the C runtime's rule, so the
// property is written in that form and cannot end early or add a switch.
std::string update_msiexec_command_tail(const std::string& package,
                                        const std::vector<std::string>& launcher_arguments);

}  // namespace qv
