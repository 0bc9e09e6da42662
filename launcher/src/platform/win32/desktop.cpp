#include "platform/desktop.h"

#include <windows.h>

#include <vector>

#include "core/command_line.h"
#include "core/path_text.h"
#include "platform/win32/shell_open.h"
#include "platform/win32/win32_spawn.h"

namespace qv::platform {
namespace {

using namespace win32;

std::wstring explorer_path() {
  std::vector<wchar_t> buffer(MAX_PATH);
  const UINT n = ::GetWindowsDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()));
  std::wstring folder = (n > 0 && n < buffer.size()) ? std::wstring(buffer.data(), n) : L"C:\\Windows";
  if (folder.back() != L'\\') folder += L'\\';
  return folder + L"explorer.exe";
}

// Explorer with its one argument (explorer_argument: Explorer reads its line
// by its own rule, not the C runtime's), with our environment and no
// creation flags, not waited for.
Result<Unit> start_explorer(ExplorerShows what, const std::filesystem::path& path) {
  auto started = spawn_program({explorer_path(), {}, {}, 0, explorer_argument(what, utf8_from_path(path))});
  if (!started) return started.failure();
  return Unit{};
}

}  // namespace

Result<Unit> show_file_in_file_manager(const std::filesystem::path& file) {
  return start_explorer(ExplorerShows::file_selected, file);
}

Result<Unit> open_folder(const std::filesystem::path& folder) {
  return start_explorer(ExplorerShows::folder, folder);
}

Result<Unit> open_url_in_browser(std::string_view url) { return shell_open(url, ""); }

}  // namespace qv::platform
