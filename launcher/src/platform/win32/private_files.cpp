#include "platform/private_files.h"

#include <windows.h>

#include <utility>

#include "platform/win32/security.h"
#include "platform/win32/wide.h"

namespace qv::platform {
namespace {

using namespace win32;

bool is_one_segment(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("\\/:\0", 4)) == std::string_view::npos;
}

}  // namespace

void make_private_folder(const std::filesystem::path& parent, std::string_view name) {
  std::error_code ignored;
  std::filesystem::create_directories(parent, ignored);
  const auto segment = wide_from_utf8(name);
  auto owner_only = OwnerOnly::make();
  if (!segment || !owner_only) return;
  // An existing entry is left as it is and judged when a file is written into it.
  (void)::CreateDirectoryW((parent / *segment).c_str(), owner_only->attributes());
}

Result<Unit> write_private_file(const std::filesystem::path& folder, std::string_view name,
                                std::string_view bytes) {
  const auto segment = wide_from_utf8(name);
  if (!is_one_segment(name) || !segment) return fail(system_error_text(ERROR_INVALID_NAME));
  // Held open, without FILE_SHARE_DELETE, until the file is written: the
  // folder cannot be renamed away and replaced by another meanwhile.
  Handle dir(::CreateFileW(folder.c_str(), READ_CONTROL | WRITE_DAC | FILE_LIST_DIRECTORY,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!dir) return fail(last_error_text());
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(dir.h, &info)) return fail(last_error_text());
  // A junction or link in the folder's place is never followed.
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return fail(system_error_text(ERROR_CANT_ACCESS_FILE));
  if (!owned_by_current_user(dir.h)) return fail(system_error_text(ERROR_ACCESS_DENIED));
  // Whatever others were allowed before, from now on only we may change it.
  if (!restrict_to_current_user(dir.h)) return fail(system_error_text(ERROR_ACCESS_DENIED));
  auto owner_only = OwnerOnly::make();
  if (!owner_only) return fail(system_error_text(ERROR_ACCESS_DENIED));

  const std::filesystem::path file = folder / *segment;
  // Replaced, not rewritten in place: a link of that name goes, and a new
  // file takes the name.
  if (!::DeleteFileW(file.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) return fail(last_error_text());
  Handle out(::CreateFileW(file.c_str(), GENERIC_WRITE, 0, owner_only->attributes(), CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!out) return fail(last_error_text());
  if (auto failed = fill_new_file(std::move(out), file, bytes)) return fail(std::move(*failed));
  return Unit{};
}

}  // namespace qv::platform
