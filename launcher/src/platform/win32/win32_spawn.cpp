#include "platform/win32/win32_spawn.h"

#include "core/command_line.h"
#include "core/windows_path.h"

namespace qv::platform::win32 {

Result<Handle> spawn_program(const SpawnRequest& request) {
  const std::string program_text = utf8_from_wide(request.program);
  if (!is_absolute_windows_path(program_text)) return fail(system_error_text(ERROR_FILE_NOT_FOUND));
  // The program's own path is its argument zero, quoted by the same rule.
  std::vector<std::string> argv{program_text};
  if (!request.command_tail) argv.insert(argv.end(), request.args.begin(), request.args.end());
  std::string line_text = windows_command_line(argv);
  if (request.command_tail) line_text += ' ' + *request.command_tail;
  // Quoting adds only ASCII between and around the arguments, so text that
  // is not UTF-8 in any of them stays so in the whole line.
  auto line = wide_from_utf8(line_text);
  if (!line) return fail(system_error_text(ERROR_INVALID_PARAMETER));
  if (line->size() >= 32767) return fail(system_error_text(ERROR_FILENAME_EXCED_RANGE));

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // The program is named apart from the command line, so the system never
  // guesses where its path ends or searches for it.
  const BOOL started = ::CreateProcessW(request.program.c_str(), line->data(), nullptr, nullptr,
                                        /*bInheritHandles=*/FALSE, request.creation_flags | CREATE_UNICODE_ENVIRONMENT,
                                        nullptr, request.working_folder.empty() ? nullptr : request.working_folder.c_str(),
                                        &startup, &info);
  if (!started) return fail(last_error_text());
  ::CloseHandle(info.hThread);
  return Handle(info.hProcess);
}

Result<int> wait_for_exit(const Handle& process) {
  if (::WaitForSingleObject(process.h, INFINITE) != WAIT_OBJECT_0) return fail(last_error_text());
  DWORD code = 0;
  if (!::GetExitCodeProcess(process.h, &code)) return fail(last_error_text());
  return static_cast<int>(code);
}

}  // namespace qv::platform::win32
