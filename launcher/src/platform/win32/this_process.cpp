#include "platform/this_process.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>

#include "platform/win32/wide.h"

namespace qv::platform {

using namespace win32;

std::vector<std::string> own_arguments() {
  int count = 0;
  LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> out;
  if (argv == nullptr) return out;
  for (int i = 1; i < count; ++i) out.push_back(utf8_from_wide(argv[i]));
  ::LocalFree(argv);
  return out;
}

void end_this_process(int status) {
  // Only the output streams: flushing all would wait for the lock of a
  // standard input that another thread is blocked reading.
  std::fflush(stdout);
  std::fflush(stderr);
  // At once, as other systems' _exit: no static destructor races a worker.
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status));
  std::_Exit(status);
}

}  // namespace qv::platform
