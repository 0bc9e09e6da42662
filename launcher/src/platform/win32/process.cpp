#include "platform/process.h"

#include <windows.h>
#include <tlhelp32.h>

#include "platform/run_program.h"
#include "platform/win32/win32_spawn.h"
#include "platform/win32/wide.h"

namespace qv::platform {
namespace {

using namespace win32;

std::optional<std::string> image_path(DWORD pid) {
  Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return std::nullopt;
  std::wstring buffer(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD size = static_cast<DWORD>(buffer.size());
    // Flags 0: the Win32 form ("C:\Games\demo.exe"), the form the registry holds.
    if (::QueryFullProcessImageNameW(process.h, 0, buffer.data(), &size)) {
      buffer.resize(size);
      return utf8_from_wide(buffer);
    }
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
    buffer.resize(buffer.size() * 4);
  }
  return std::nullopt;
}

Result<Handle> start(std::string_view program, const std::vector<std::string>& args, std::string_view folder) {
  const auto wide_program = wide_from_utf8(program);
  const auto wide_folder = wide_from_utf8(folder);
  if (!wide_program) return fail(system_error_text(ERROR_FILE_NOT_FOUND));
  if (!wide_folder) return fail(system_error_text(ERROR_DIRECTORY));
  // An ordinary process, with no creation flags: a game or installer with a
  // console of its own gets one, as when the user starts it.
  return spawn_program({*wide_program, args, *wide_folder, 0, {}});
}

}  // namespace

std::vector<ProcessEntry> list_processes() {
  std::vector<ProcessEntry> out;
  Handle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return out;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(snapshot.h, &entry); more; more = ::Process32NextW(snapshot.h, &entry)) {
    // Id 0 is the idle process: nothing to end or match.
    if (entry.th32ProcessID == 0) continue;
    out.push_back({entry.th32ProcessID, image_path(entry.th32ProcessID)});
  }
  return out;
}

Result<Unit> start_detached(std::string_view program, const std::vector<std::string>& args,
                            std::string_view working_folder) {
  // The handle is closed at once: the launcher keeps nothing of the game.
  auto started = start(program, args, working_folder);
  if (!started) return started.failure();
  return Unit{};
}

Result<int> run_and_wait(std::string_view program, const std::vector<std::string>& args) {
  auto started = start(program, args, {});
  if (!started) return started.failure();
  return wait_for_exit(*started);
}

void end_process(std::uint32_t pid, EndMode mode) {
  if (pid == 0) return;
  std::vector<std::string> argv{utf8_from_wide(system_file(L"taskkill.exe")), "/PID", std::to_string(pid)};
  if (mode == EndMode::forced_with_descendants) {
    argv.push_back("/T");
    argv.push_back("/F");
  }
  // Waited for here, on the caller's thread: a close runs taskkill within
  // its own task and looks at the process list only after the tool ended.
  (void)run_quietly_and_wait(argv);
}

}  // namespace qv::platform
