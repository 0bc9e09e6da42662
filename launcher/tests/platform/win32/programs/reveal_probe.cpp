// Starts Explorer the way reveal_path does, for the tests under Wine that
// put a recorder in Explorer's place: "select <path>" shows a file in its
// folder, "folder <path>" opens a folder. Writes the failure text and ends
// with status 1 when Explorer cannot be started, 2 on a wrong call.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <filesystem>

#include "platform/desktop.h"

int main() {
  // The arguments as UTF-16: a narrow argv would hold the ANSI code page's
  // form of a Thai path.
  int argc = 0;
  LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (argv == nullptr || argc != 3) return 2;
  const bool select = std::wcscmp(argv[1], L"select") == 0;
  if (!select && std::wcscmp(argv[1], L"folder") != 0) return 2;
  const std::filesystem::path path(argv[2]);
  ::LocalFree(argv);
  const auto started = select ? qv::platform::show_file_in_file_manager(path) : qv::platform::open_folder(path);
  if (started) return 0;
  std::fputs(started.failure().message.c_str(), stdout);
  return 1;
}
