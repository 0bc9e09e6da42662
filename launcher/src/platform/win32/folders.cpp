#include "platform/folders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <vector>

#include "platform/win32/wide.h"

namespace qv::platform {
namespace {

using namespace win32;

std::optional<std::filesystem::path> shell_folder(REFKNOWNFOLDERID id) {
  wchar_t* found = nullptr;
  // KF_FLAG_DONT_VERIFY: a folder the user moved or removed is still where
  // the system says it belongs; whoever writes there creates it.
  const HRESULT hr = ::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &found);
  std::optional<std::filesystem::path> out;
  if (SUCCEEDED(hr) && found != nullptr && *found != L'\0') out = std::filesystem::path(found);
  ::CoTaskMemFree(found);
  return out;
}

// A folder text from the system without the separator it may end in, so
// joins and comparisons see one form ("C:\" stays as it is).
std::filesystem::path without_trailing_separator(std::wstring text) {
  while (text.size() > 3 && (text.back() == L'\\' || text.back() == L'/')) text.pop_back();
  return std::filesystem::path(std::move(text));
}

std::optional<std::filesystem::path> temp_folder() {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  DWORD n = ::GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
  if (n > buffer.size()) {
    buffer.resize(n + 1);
    n = ::GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
  }
  if (n == 0 || n > buffer.size()) return std::nullopt;
  return without_trailing_separator(std::wstring(buffer.data(), n));
}

// A variable of the environment; skipped when unset, empty or not valid text
// (an unpaired surrogate).
std::optional<std::filesystem::path> variable(const wchar_t* name) {
  std::vector<wchar_t> buffer(512);
  DWORD n = ::GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
  if (n >= buffer.size()) {
    buffer.resize(n);
    n = ::GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
  }
  if (n == 0 || n >= buffer.size()) return std::nullopt;
  std::wstring text(buffer.data(), n);
  if (!utf8_from_wide_strict(text)) return std::nullopt;
  return without_trailing_separator(std::move(text));
}

}  // namespace

std::optional<std::filesystem::path> known_folder(KnownFolder folder) {
  switch (folder) {
    case KnownFolder::downloads:
      return shell_folder(FOLDERID_Downloads);
    case KnownFolder::desktop:
      return shell_folder(FOLDERID_Desktop);
    case KnownFolder::start_menu:
      return shell_folder(FOLDERID_Programs);
    case KnownFolder::roaming_app_data:
      return shell_folder(FOLDERID_RoamingAppData);
    case KnownFolder::temp:
      return temp_folder();
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> environment_folder(EnvironmentFolder folder) {
  switch (folder) {
    case EnvironmentFolder::public_profile:
      return variable(L"PUBLIC");
    case EnvironmentFolder::app_data:
      return variable(L"APPDATA");
    case EnvironmentFolder::program_data:
      return variable(L"ProgramData");
    case EnvironmentFolder::temp:
      if (auto set = variable(L"TEMP")) return set;
      return temp_folder();
  }
  return std::nullopt;
}

std::filesystem::path start_menu_programs_below_app_data() {
  return std::filesystem::path(L"Microsoft\\Windows\\Start Menu\\Programs");
}

}  // namespace qv::platform
