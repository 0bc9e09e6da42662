#include "platform/win32/shell_open.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include "platform/win32/wide.h"

namespace qv::platform::win32 {

Result<Unit> shell_open(std::string_view target, std::string_view parameters) {
  const auto wide_target = wide_from_utf8(target);
  const auto wide_parameters = wide_from_utf8(parameters);
  if (!wide_target || !wide_parameters) return fail(system_error_text(ERROR_INVALID_PARAMETER));
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // NOASYNC: the call returns after the hand-over, so a thread (or a
  // process) that ends right after it does not cut the hand-over short.
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = wide_target->c_str();
  info.lpParameters = wide_parameters->empty() ? nullptr : wide_parameters->c_str();
  info.nShow = SW_SHOWNORMAL;
  // The shell may hand the target to a handler reached through COM, which
  // wants COM set up on the calling thread; a thread that already has it
  // (in another mode) keeps its own.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const bool opened = ::ShellExecuteExW(&info) != 0;
  const DWORD error = ::GetLastError();
  if (SUCCEEDED(com)) ::CoUninitialize();
  if (!opened) return fail(system_error_text(error));
  return Unit{};
}

}  // namespace qv::platform::win32
