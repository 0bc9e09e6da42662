#include "platform/replace_file.h"

#include <windows.h>

#include "platform/temporary_name.h"
#include "platform/win32/security.h"
#include "platform/win32/wide.h"

namespace qv::platform {
using namespace win32;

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
  if (ok && ::MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  (void)::DeleteFileW(temp.c_str());
  return false;
}

}  // namespace qv::platform
