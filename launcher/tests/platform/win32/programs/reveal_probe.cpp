// Starts Explorer the way reveal_path does, for the tests under Wine that
// put a recorder in Explorer's place: "select <path>" shows a file in its
// folder, "folder <path>" opens a folder. Writes the failure text and ends
// with status 1 when Explorer cannot be started, 2 on a wrong call.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <filesystem>

#include "platform/desktop.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  const bool select = std::wcscmp(argv[1], L"select") == 0;
  if (!select && std::wcscmp(argv[1], L"folder") != 0) return 2;
  const std::filesystem::path path(argv[2]);
  const auto started = select ? qv::platform::show_file_in_file_manager(path) : qv::platform::open_folder(path);
  if (started) return 0;
  std::fputs(started.failure().message.c_str(), stdout);
  return 1;
}
