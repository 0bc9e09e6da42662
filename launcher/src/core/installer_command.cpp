/*
 * Builds what the launcher's installer is started with: an argument list for the executable
 * installer, and a msiexec command tail whose property carries all the launcher's arguments as one
 * value.
 */
#include "core/installer_command.h"

#include "core/command_line.h"

namespace qv {
namespace {

// Each quote inside is doubled and the whole is wrapped in quotes, so a"b becomes "a""b".
std::string msiexec_quoted(const std::string& value) {
  std::string out = "\"";
  for (const char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

}  // namespace

std::vector<std::string> installer_arguments(const std::vector<std::string>& launcher_arguments) {
  std::vector<std::string> out{"/P", "/UPDATE", "/R", "/ARGS"};
  out.insert(out.end(), launcher_arguments.begin(), launcher_arguments.end());
  return out;
}

std::string msiexec_command_tail(const std::string& package, const std::vector<std::string>& launcher_arguments) {
  return "/i " + quote_windows_argument(package) + " /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=" +
         msiexec_quoted(windows_command_line(launcher_arguments));
}

}  // namespace qv
