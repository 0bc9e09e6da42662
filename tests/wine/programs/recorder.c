/* Stands in for the launcher's own installer and for msiexec.exe in the
 * self-update tests: writes its full command line (UTF-8) to
 * %USERPROFILE%\qv-installer.cmdline and ends. */
#include <windows.h>
#include <stdio.h>

int wmain(void) {
  wchar_t path[MAX_PATH];
  DWORD n = GetEnvironmentVariableW(L"USERPROFILE", path, MAX_PATH - 32);
  if (n == 0 || n >= MAX_PATH - 32) return 3;
  wcscat(path, L"\\qv-installer.cmdline");
  char line[32768];
  int size = WideCharToMultiByte(CP_UTF8, 0, GetCommandLineW(), -1, line, sizeof line, NULL, NULL);
  FILE* out = _wfopen(path, L"wb");
  if (!out || size <= 0) return 4;
  fwrite(line, 1, (size_t)size - 1, out);
  return fclose(out) == 0 ? 0 : 5;
}
