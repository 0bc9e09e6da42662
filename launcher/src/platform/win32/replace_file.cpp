#include "platform/replace_file.h"

#include <windows.h>

#include "platform/temporary_name.h"
#include "platform/win32/security.h"
#include "platform/win32/wide.h"

namespace qv::platform {
using namespace win32;
namespace {

constexpr DWORD NO_ATTRIBUTES = INVALID_FILE_ATTRIBUTES;

// Takes the read-only attribute off a file; its attributes before, or
// NO_ATTRIBUTES when there was nothing to take off.
DWORD clear_read_only(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == NO_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0 ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return NO_ATTRIBUTES;
  if (!::SetFileAttributesW(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))) return NO_ATTRIBUTES;
  return attributes;
}

void restore_attributes(const std::filesystem::path& path, DWORD attributes) {
  if (attributes != NO_ATTRIBUTES) (void)::SetFileAttributesW(path.c_str(), attributes);
}

bool is_folder(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != NO_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A deletion the system accepted may still leave the file: Wine carries it
// out when the file is closed and says nothing when it is refused then. A
// name that no longer opens (gone, or pending deletion) is free.
Result<Unit> gone_after_deleting(const std::filesystem::path& path) {
  if (::GetFileAttributesW(path.c_str()) == NO_ATTRIBUTES) return Unit{};
  return fail(system_error_text(ERROR_ACCESS_DENIED));
}

}  // namespace

bool replace_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
  const std::wstring name = path.filename().native();
  if (name.empty() || name == L"." || name == L"..") return false;
  auto owner_only = OwnerOnly::make();
  if (!owner_only) return false;
  std::filesystem::path temp = path;
  temp.replace_filename(temporary_name<wchar_t>(name, random_hex(TEMPORARY_NAME_RANDOM_BYTES)));
  bool ok = false;
  {
    // CREATE_NEW with OPEN_REPARSE_POINT: nothing planted under the
    // temporary name, a link included, is written through. Readable by the
    // user alone, like the file it replaces.
    Handle out(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, owner_only->attributes(), CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!out) return false;
    // Flushed before the rename: after a crash the name holds the old bytes
    // or all of the new ones.
    ok = write_all(out.h, bytes) && ::FlushFileBuffers(out.h);
  }
  if (ok) {
    // The system refuses to replace a read-only file.
    const DWORD before = clear_read_only(path);
    if (::MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    restore_attributes(path, before);
  }
  (void)::DeleteFileW(temp.c_str());
  return false;
}

Result<Unit> remove_own_file(const std::filesystem::path& path) {
  if (::DeleteFileW(path.c_str())) return gone_after_deleting(path);
  DWORD error = ::GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return Unit{};
  if (error == ERROR_ACCESS_DENIED) {
    // The system refuses to delete a read-only file.
    const DWORD before = clear_read_only(path);
    if (before != NO_ATTRIBUTES) {
      if (::DeleteFileW(path.c_str())) return gone_after_deleting(path);
      error = ::GetLastError();
      restore_attributes(path, before);
    }
  }
  // A folder under the name holds no file of ours.
  if (is_folder(path)) return Unit{};
  return fail(system_error_text(error));
}

}  // namespace qv::platform
