#include "platform/files.h"

#include <windows.h>

#include <cstdint>
#include <utility>

#include "core/windows_path.h"
#include "platform/win32/wide.h"

namespace qv::platform {

using namespace win32;

CreateOutcome create_new_file(const std::filesystem::path& path, std::string_view bytes) {
  // CREATE_NEW refuses any existing entry, and with OPEN_REPARSE_POINT a
  // link (even a dangling one) counts as existing rather than being followed.
  Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return NameTaken{};
    // A folder of that name answers "access denied" rather than "exists".
    if (error == ERROR_ACCESS_DENIED && ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
      return NameTaken{};
    return WriteFailed{system_error_text(error)};
  }
  if (auto failed = fill_new_file(std::move(file), path, bytes)) return WriteFailed{std::move(*failed)};
  return Created{};
}

OwnFile read_own_file(const std::filesystem::path& path, std::size_t max_bytes) {
  Handle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    const DWORD error = ::GetLastError();
    return {error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? OwnFileState::absent
                                                                           : OwnFileState::refused,
            {}};
  }
  // A file on a disk, not a folder: a pipe, a console or another device in
  // its place is refused before anything is read from it.
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(file.h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file.h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
      ((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow) > max_bytes)
    return {OwnFileState::refused, {}};
  OwnFile out{OwnFileState::read, {}};
  char buffer[16 * 1024];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(file.h, buffer, sizeof buffer, &n, nullptr)) return {OwnFileState::refused, {}};
    if (n == 0) return out;
    out.bytes.append(buffer, n);
    // The file may grow after the check.
    if (out.bytes.size() > max_bytes) return {OwnFileState::refused, {}};
  }
}

bool is_file(std::string_view path) {
  const auto wide = wide_from_utf8(path);
  if (!wide || wide->empty()) return false;
  // Opened, not merely looked up, so a link is followed to what it names.
  Handle file(::CreateFileW(wide->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  return file && ::GetFileInformationByHandle(file.h, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<std::string> resolved_path(std::string_view path) {
  const auto wide = wide_from_utf8(path);
  if (!wide || wide->empty()) return std::nullopt;
  // Opened, so every link and junction on the way is followed; the final
  // name is the one the process list reports for a program started from it.
  Handle file(::CreateFileW(wide->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) return std::nullopt;
  std::wstring out(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetFinalPathNameByHandleW(file.h, out.data(), static_cast<DWORD>(out.size()),
                                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return std::nullopt;
    if (n < out.size()) {
      out.resize(n);
      break;
    }
    out.resize(n);
  }
  // The system answers in its long form ("\\?\C:\..."), which no process
  // list uses; the plain drive form is kept, a UNC share as "\\server\...".
  constexpr std::wstring_view unc = L"\\\\?\\UNC\\", local = L"\\\\?\\";
  std::wstring_view view = out;
  if (view.substr(0, unc.size()) == unc) return utf8_from_wide(std::wstring(L"\\\\") + std::wstring(view.substr(unc.size())));
  if (view.substr(0, local.size()) == local) view.remove_prefix(local.size());
  return utf8_from_wide(view);
}

bool remove_file(std::string_view path) {
  const auto wide = wide_from_utf8(path);
  if (!wide || wide->empty()) return false;
  return ::DeleteFileW(wide->c_str()) != 0;
}

bool is_absolute_path(std::string_view path) { return is_absolute_windows_path(path); }

bool stays_inside(std::string_view name) { return stays_inside_windows_folder(name); }

std::string join_path(std::string_view folder, std::string_view name) { return join_windows_path(folder, name); }

std::string folder_of(std::string_view path) { return windows_folder_of(path); }

}  // namespace qv::platform
