/*
 * Windows versions of the environment helpers from test_env.h. Names and values arrive as UTF-8
 * and are turned into UTF-16 for the wide system calls. running_under_wine looks for an export
 * that only Wine's ntdll has.
 */
#include <windows.h>

#include <cstdlib>
#include <vector>

#include "support/test_env.h"

namespace qv::test {
namespace {

// Measures first, then converts into a string of exactly that many wide characters. Because the
// length is given explicitly, no terminator is counted, and empty text gives an empty result.
std::wstring wide(const std::string& text) {
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string utf8(const std::wstring& text) {
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

void set_env(const std::string& name, const std::optional<std::string>& value) {
  // The C library keeps a copy of the environment of its own: both change.
  const std::wstring n = wide(name);
  // A missing value removes the variable from both: SetEnvironmentVariableW with null and
  // _wputenv_s with empty text each delete it.
  const std::wstring v = value ? wide(*value) : std::wstring();
  ::SetEnvironmentVariableW(n.c_str(), value ? v.c_str() : nullptr);
  ::_wputenv_s(n.c_str(), v.c_str());
}

std::optional<std::string> get_env(const std::string& name) {
  const std::wstring n = wide(name);
  std::vector<wchar_t> buffer(32768);
  const DWORD got = ::GetEnvironmentVariableW(n.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
  // A zero count with any other error code is returned as an empty value, not as absent.
  if (got == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
  return utf8(std::wstring(buffer.data(), got));
}

bool running_under_wine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace qv::test
