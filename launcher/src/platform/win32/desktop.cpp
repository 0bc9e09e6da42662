#include "platform/desktop.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <vector>

#include "core/path_text.h"
#include "platform/win32/spawn.h"
#include "platform/win32/wide.h"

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

// Explorer with one argument, with our environment and no creation flags,
// not waited for.
Result<Unit> start_explorer(std::string argument) {
  auto started = spawn_program({explorer_path(), {std::move(argument)}, {}, 0, {}});
  if (!started) return started.failure();
  return Unit{};
}

}  // namespace

Result<Unit> show_file_in_file_manager(const std::filesystem::path& file) {
  // No blank after the comma: Explorer reads the rest as the path to select.
  return start_explorer("/select," + utf8_from_path(file));
}

Result<Unit> open_folder(const std::filesystem::path& folder) { return start_explorer(utf8_from_path(folder)); }

Result<Unit> open_url_in_browser(std::string_view url) {
  const auto wide = wide_from_utf8(url);
  if (!wide) return fail(system_error_text(ERROR_INVALID_PARAMETER));
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // NOASYNC: the call returns after the hand-over, so a thread that ends
  // right after it does not cut the hand-over short; no error box is shown.
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = wide->c_str();
  info.nShow = SW_SHOWNORMAL;
  // The shell may hand the address to a handler reached through COM, which
  // wants COM set up on the calling thread; a thread that already has it
  // (in another mode) keeps its own.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const bool opened = ::ShellExecuteExW(&info) != 0;
  const DWORD error = ::GetLastError();
  if (SUCCEEDED(com)) ::CoUninitialize();
  if (!opened) return fail(system_error_text(error));
  return Unit{};
}

}  // namespace qv::platform
