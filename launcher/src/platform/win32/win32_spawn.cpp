#include "platform/win32/win32_spawn.h"

#include "core/command_line.h"
#include "core/windows_path.h"

namespace qv::platform::win32 {

Result<ProgramStart> program_start(std::string_view program, const std::vector<std::string>& args,
                                   const std::optional<std::string>& raw_tail) {
  if (is_batch_file(program)) {
    const auto tail = raw_tail ? cmd_batch_tail_raw(program, *raw_tail) : cmd_batch_tail(program, args);
    if (!tail) return fail(std::string(CMD_CANNOT_PASS_SAFELY));
    return ProgramStart{system_file(L"cmd.exe"), *tail};
  }
  const auto wide = wide_from_utf8(program);
  if (!wide) return fail(system_error_text(ERROR_FILE_NOT_FOUND));
  return ProgramStart{*wide, raw_tail ? *raw_tail : windows_command_line(args)};
}

Result<Handle> spawn_program(const SpawnRequest& request) {
  const std::string program_text = utf8_from_wide(request.program);
  if (!is_absolute_windows_path(program_text)) return fail(system_error_text(ERROR_FILE_NOT_FOUND));
  const auto start = program_start(program_text, request.args, request.command_tail);
  if (!start) return start.failure();
  // The program's own path is its argument zero, quoted by the C runtime's
  // rule.
  std::string line_text = quote_windows_argument(utf8_from_wide(start->program));
  if (!start->parameters.empty()) line_text += ' ' + start->parameters;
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
  const BOOL started = ::CreateProcessW(start->program.c_str(), line->data(), nullptr, nullptr,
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
