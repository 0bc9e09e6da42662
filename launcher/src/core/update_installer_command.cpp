/*
 * Builds the update installer's argument list and two Windows command-line tails. Both carry the
 * launcher's own arguments through an update, so the restarted launcher gets them back.
 */
#include "core/update_installer_command.h"

#include <iterator>

#include "core/command_line.h"

namespace qv {
namespace {

constexpr const char* INSTALLER_SWITCHES[] = {"/P", "/UPDATE", "/R", "/ARGS"};

std::string msiexec_quoted(const std::string& value) {
  std::string out = "\"";
  for (const char c : value) {
    // Each quote inside is doubled: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

}  // namespace

std::vector<std::string> update_installer_arguments(const std::vector<std::string>& launcher_arguments) {
  std::vector<std::string> out(std::begin(INSTALLER_SWITCHES), std::end(INSTALLER_SWITCHES));
  out.insert(out.end(), launcher_arguments.begin(), launcher_arguments.end());
  return out;
}

std::string update_installer_command_tail(const std::vector<std::string>& launcher_arguments) {
  std::string out;
  for (const char* name : INSTALLER_SWITCHES) {
    if (!out.empty()) out += ' ';
    out += name;
  }
  // The extra "/" makes an argument that holds "/" quoted as well, so the installer cannot take it
  // for one of its switches.
  for (const auto& argument : launcher_arguments) out += ' ' + quote_windows_argument(argument, "/");
  return out;
}

std::string update_msiexec_command_tail(const std::string& package,
                                        const std::vector<std::string>& launcher_arguments) {
  return "/i " + quote_windows_argument(package) + " /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=" +
         msiexec_quoted(windows_command_line(launcher_arguments));
}

}  // namespace qv
