/*
 * Both forms begin with the same switches from kSwitches, so the argument list and the Windows
 * command line stay in step. The launcher's arguments follow in their given order.
 */
#include "update/installer_command.h"

#include "core/command_line.h"

namespace qv::update {
namespace {
constexpr const char* kSwitches[] = {"/P", "/UPDATE", "/R", "/ARGS"};
}

std::vector<std::string> installer_arguments(const std::vector<std::string>& launcher_arguments) {
  std::vector<std::string> out(std::begin(kSwitches), std::end(kSwitches));
  out.insert(out.end(), launcher_arguments.begin(), launcher_arguments.end());
  return out;
}

std::string installer_command_line(const std::vector<std::string>& launcher_arguments) {
  std::string out;
  for (const char* s : kSwitches) {
    if (!out.empty()) out += ' ';
    out += s;
  }
  // With no launcher arguments, nothing is appended and no trailing blank appears: "/P /UPDATE /R
  // /ARGS".
  if (!launcher_arguments.empty()) out += ' ' + windows_command_line(launcher_arguments);
  return out;
}

}  // namespace qv::update
